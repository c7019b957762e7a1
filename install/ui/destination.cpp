// The destination prompt: dest_dir edited in the field that text 37 gives.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"
#include "platform/console.h"
#include "platform/keys.h"

#include <cstring>

namespace {

constexpr int field_text = 37;
constexpr int field_row = 10; // the item row of a one-item centred panel

constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_escape = 27;
namespace scan = platform::keys::scan;

bool IsPathCharacter(int key) {
    return key == '.' || (key >= '0' && key <= '9') || key == ':' || (key >= 'A' && key <= 'Z') ||
           key == '\\' || key == '_';
}

// Writes the path into text 37's own storage, never past its length: the
// field is as wide as the script made the text (and as the panel shows it,
// at most PANEL_TEXT_MAX). A path that fits is shown from its first
// character, as typed; one longer than the field (the 73rd character that
// Enter may append, or a text 37 shorter than the path) is shown through a
// window that keeps the caret inside it. Returns the screen column of the
// caret.
int ShowPathInField(const char* path, int caret) {
    char* const field = current_language < LANGUAGE_COUNT
                            ? install_settings.menu_text[current_language][field_text]
                            : nullptr;
    if (field == nullptr) {
        return SCREEN_COLUMNS / 2;
    }
    const int storage = static_cast<int>(std::strlen(field));
    const int width = storage < PANEL_TEXT_MAX ? storage : PANEL_TEXT_MAX;
    const int length = static_cast<int>(std::strlen(path));

    int first = 0;
    if (length > width && width > 0) {
        first = caret - (width - 1);
        first = first < 0 ? 0 : first;
        first = first > length - width ? length - width : first;
    }
    std::memset(field, ' ', static_cast<size_t>(storage));
    const int shown = length - first < width ? length - first : width;
    std::memcpy(field, path + first, static_cast<size_t>(shown));
    return (SCREEN_COLUMNS - width) / 2 + caret - first;
}

} // namespace

void ShowBadPath() {
    ShowMessage(&bad_path_panel, 1, 0);
}

void EditDestination() {
    char path[SETTING_SIZE];
    std::memcpy(path, install_settings.dest_dir, SETTING_SIZE);
    path[SETTING_SIZE - 1] = '\0';
    uint8_t caret = static_cast<uint8_t>(std::strlen(path));
    bool accepted = false;
    bool cancelled = false;

    while (!accepted && !cancelled) {
        const int caret_column = ShowPathInField(path, caret);
        footer_text = 36;
        active_menu = &destination_menu;
        DrawScreen();
        PresentScreen();
        ShowCursor(static_cast<uint16_t>(caret_column), field_row);

        const size_t length = std::strlen(path);
        int key = getch();
        if (key >= 'a' && key <= 'z') {
            key = key - 'a' + 'A';
        }
        if (IsPathCharacter(key)) {
            if (length < DEST_PATH_TYPED_MAX) {
                InsertChar(path, caret, static_cast<char>(key));
                ++caret;
            }
        } else if (key == key_backspace) {
            if (caret > 0) {
                DeleteChar(path, caret - 1u);
                --caret;
            }
        } else if (key == key_enter) {
            // A path from the script may already fill dest_dir; it gets no
            // backslash it has no room for, and is refused.
            if ((length == 0 || path[length - 1] != '\\') && length + 1 < SETTING_SIZE) {
                path[length] = '\\';
                path[length + 1] = '\0';
            }
            if (ValidatePath(path)) {
                accepted = true;
            } else {
                HideCursor();
                ShowBadPath();
            }
        } else if (key == key_escape) {
            cancelled = true;
        } else if (key == 0) {
            switch (getch()) {
            case scan::left:
                caret = caret > 0 ? caret - 1 : caret;
                break;
            case scan::right:
                caret = caret < length ? caret + 1 : caret;
                break;
            case scan::home:
                caret = 0;
                break;
            case scan::end:
                caret = static_cast<uint8_t>(length);
                break;
            case scan::del:
                if (caret < length) {
                    DeleteChar(path, caret);
                }
                break;
            default:
                break;
            }
        }
        if (!cancelled) {
            std::memcpy(install_settings.dest_dir, path, std::strlen(path) + 1);
        }
    }
    HideCursor();
}
