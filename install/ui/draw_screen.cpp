// Composing a screen from the UI state: the footer, the background or the
// read-me page, the sub-menu panel and the active menu.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"

#include <cstring>

namespace {

struct PanelColours {
    uint8_t border;
    uint8_t heading;
    uint8_t text;
    uint8_t highlight;
};

// Where a panel lies, for the item area of the active menu.
struct PanelFrame {
    int left;
    int top;
    int width;
};

// A panel text cut to PANEL_TEXT_MAX characters, so that its frame (length
// + 6) never runs past the 80 columns of a row.
struct PanelText {
    char text[PANEL_TEXT_MAX + 1];
    int length;
};

PanelText CutPanelText(const char* source) {
    PanelText cut;
    std::strncpy(cut.text, source, PANEL_TEXT_MAX);
    cut.text[PANEL_TEXT_MAX] = '\0';
    cut.length = static_cast<int>(std::strlen(cut.text));
    return cut;
}

int ItemCount(const MenuDef& menu) {
    return menu.count < MENU_ITEM_SLOTS ? menu.count : MENU_ITEM_SLOTS;
}

// Draws `menu` centred on the line between columns 39 and 40; its top row is
// 10 - (count + 2) / 2 when centred, else 18. `highlighted` is the item in
// the highlight colour, or -1.
PanelFrame DrawPanel(const MenuDef& menu, bool centred, const PanelColours& colours,
                     int highlighted) {
    const int count = ItemCount(menu);
    const PanelText title = CutPanelText(MenuText(menu.title));
    int longest = title.length;
    for (int i = 0; i < count; ++i) {
        const int length = CutPanelText(MenuText(menu.items[i].text)).length;
        longest = length > longest ? length : longest;
    }

    const int width = longest + 6;
    const int height = count + 2;
    const int left = 40 - (width + 1) / 2;
    const int top = centred ? 10 - height / 2 : 18;

    char heading[PANEL_TEXT_MAX + 3];
    heading[0] = ' ';
    std::strcpy(heading + 1, title.text);
    std::strcat(heading, " ");
    DrawBox(static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(width),
            static_cast<uint16_t>(height), colours.border, heading, colours.heading);

    // The bar is the blank line cut to the inside of the frame.
    char bar[SCREEN_COLUMNS + 1];
    std::memcpy(bar, blank_line, static_cast<size_t>(width - 2));
    bar[width - 2] = '\0';
    for (int i = 0; i < count; ++i) {
        const uint8_t colour = i == highlighted ? colours.highlight : colours.text;
        const uint16_t row = static_cast<uint16_t>(top + 1 + i);
        DrawCentred(row, bar, colour);
        DrawCentred(row, CutPanelText(MenuText(menu.items[i].text)).text, colour);
    }
    return {left, top, width};
}

// Rows 23 and 24. A text of 80 characters or more breaks at the last blank
// among characters 1 to 79, which is not drawn. Each row shows at most 80
// columns; the rest of an over-long second part is not shown.
void DrawFooter(const char* text, uint8_t colour) {
    const size_t length = std::strlen(text);
    if (length < SCREEN_COLUMNS) {
        DrawTextInRow(0, 23, colour, text);
        return;
    }
    size_t cut = SCREEN_COLUMNS - 1;
    while (cut >= 1 && text[cut] != ' ') {
        --cut;
    }
    // A text without a blank to break at is split after its 80th character,
    // so that it still reads on over the two rows and nothing of it is lost
    // at the break.
    const bool at_blank = cut >= 1;
    const size_t first_length = at_blank ? cut : SCREEN_COLUMNS;
    const char* second = at_blank ? text + cut + 1 : text + SCREEN_COLUMNS;

    char first[SCREEN_COLUMNS + 1];
    std::memcpy(first, text, first_length);
    first[first_length] = '\0';
    DrawTextInRow(0, 23, colour, first);
    DrawTextInRow(0, 24, colour, second);
}

} // namespace

void DrawReadmePage() {
    const uint8_t colour = install_settings.colours.menu_text_colour;
    const uint32_t count = readme_count < README_LINE_SLOTS ? readme_count : README_LINE_SLOTS;
    for (int row = 1; row <= 22; ++row) {
        DrawText(0, static_cast<uint16_t>(row), colour, blank_line);
        const int64_t line = int64_t{readme_top} + row - 1;
        if (line >= 0 && line < count && readme_lines[line] != nullptr) {
            // A line wider than the row after its tabs are expanded is cut at
            // column 79; it never runs into the rows below.
            DrawTextInRow(0, static_cast<uint16_t>(row), colour, readme_lines[line]);
        }
    }
}

void DrawScreen() {
    const ColourScheme& colours = install_settings.colours;
    const uint8_t warning_on_entry = warning;

    DrawText(0, 23, colours.footer_colour, blank_line);
    DrawText(0, 24, colours.footer_colour, blank_line);
    if (footer_text != -1) {
        DrawFooter(MenuDetail(footer_text), colours.footer_colour);
    }

    if (readme_mode) {
        DrawReadmePage();
        return;
    }

    for (int row = 1; row <= 22; ++row) {
        DrawText(0, static_cast<uint16_t>(row), colours.center_colour, background_line);
    }

    if (submenu != nullptr) {
        const PanelColours panel =
            warning ? PanelColours{colours.warn_border_colour, colours.warn_heading_colour,
                                   colours.warn_text_colour, colours.warn_text_colour}
                    : PanelColours{colours.submenu_border_colour, colours.submenu_heading_colour,
                                   colours.submenu_text_colour, colours.submenu_text_colour};
        DrawPanel(*submenu, submenu_centred != 0, panel, -1);
    }

    // The active menu is in the MENU colours whatever the sub-menu panel's
    // style.
    warning = 0;
    if (active_menu != nullptr) {
        const PanelColours menu{colours.menu_border_colour, colours.menu_heading_colour,
                                colours.menu_text_colour, colours.menu_highlight_colour};
        const PanelFrame frame = DrawPanel(*active_menu, true, menu, active_menu->current);
        hit_left = static_cast<uint16_t>(frame.left + 1);
        hit_top = static_cast<uint16_t>(frame.top + 1);
        hit_width = static_cast<uint16_t>(frame.width - 2);
        hit_count = static_cast<uint16_t>(ItemCount(*active_menu));
    }
    warning = warning_on_entry;
}
