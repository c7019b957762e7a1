// The menu runner: highlight, keys, mouse and the result code.
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

namespace scan = platform::keys::scan;

constexpr int key_enter = 13;
constexpr int key_escape = 27;

// One run of a menu: the menu, its items in use, and how it ended.
struct MenuRun {
    MenuDef& menu;
    int count;
    bool done;
    uint16_t result;
};

void Choose(MenuRun& run, int item) {
    run.result = run.menu.items[item].code;
    run.done = true;
}

void Highlight(MenuRun& run, int item) {
    run.menu.current = static_cast<int16_t>(item);
    redraw = 1;
}

void Redraw(const MenuRun& run) {
    footer_text = static_cast<int16_t>(run.menu.items[run.menu.current].detail);
    DrawScreen();
    PresentScreen();
    if (mouse_present) {
        ToggleMouseCell();
    }
    WaitRetrace();
    redraw = 0;
}

// The old cell is shown normally again before the new one is marked.
void FollowMouse() {
    const uint16_t old_col = mouse_col;
    const uint16_t old_row = mouse_row;
    ReadMouse(&mouse_col, &mouse_row, &mouse_buttons);
    if (mouse_col != old_col || mouse_row != old_row) {
        mouse_col = old_col;
        mouse_row = old_row;
        ToggleMouseCell();
        ReadMouse(&mouse_col, &mouse_row, &mouse_buttons);
        ToggleMouseCell();
    }
}

// A press acts once: the latch holds until every button is released, so a
// button held down over several items, or held when the menu comes up, does
// nothing more.
void HandleButtons(MenuRun& run) {
    if (mouse_buttons == 0) {
        click_latch = 0;
        return;
    }
    if (click_latch) {
        return;
    }
    click_latch = 1;
    if (mouse_col >= hit_left && mouse_col < hit_left + hit_width && mouse_row >= hit_top &&
        mouse_row < hit_top + hit_count) {
        const int item = mouse_row - hit_top;
        if (item == run.menu.current) {
            Choose(run, item);
        } else {
            Highlight(run, item);
        }
    }
}

// The scan codes of the arrows and pages (and the plain characters "H", "P",
// "I" and "Q" that share them) move the highlight.
void HandleKey(MenuRun& run, int key) {
    switch (key) {
    case scan::up:
        Highlight(run, run.menu.current == 0 ? run.count - 1 : run.menu.current - 1);
        break;
    case scan::down:
        Highlight(run, run.menu.current == run.count - 1 ? 0 : run.menu.current + 1);
        break;
    case scan::page_up:
        Highlight(run, 0);
        break;
    case scan::page_down:
        Highlight(run, run.count - 1);
        break;
    case key_enter:
        Choose(run, run.menu.current);
        break;
    case key_escape:
        run.done = true;
        break;
    default:
        break; // the 0 before a scan code, and every other byte
    }
}

} // namespace

uint16_t RunMenu(MenuDef* menu) {
    const int16_t footer_on_entry = footer_text;
    int count = menu->count < MENU_ITEM_SLOTS ? menu->count : MENU_ITEM_SLOTS;
    count = count > 0 ? count : 1;
    if (menu->current < 0 || menu->current >= count) {
        menu->current = 0;
    }
    MenuRun run{*menu, count, false, MENU_ESCAPE};

    active_menu = menu;
    redraw = 1;
    FlushKeyboard();
    while (!run.done) {
        if (redraw) {
            Redraw(run);
        }
        if (mouse_present) {
            FollowMouse();
            HandleButtons(run);
        }
        if (!run.done && kbhit()) {
            HandleKey(run, getch());
        }
    }
    footer_text = footer_on_entry;
    return run.result;
}
