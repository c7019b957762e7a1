#include "install/engine/engine_text.h"

#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The rewritten entries and the room each placeholder gave. An entry is known
// by its storage, so a settings record read again starts afresh.
struct TextRoom {
    const char* storage;
    size_t room;
};
constexpr int ROOM_SLOTS = 8;
TextRoom text_rooms[ROOM_SLOTS];

size_t RoomOf(const char* storage) {
    for (TextRoom& slot : text_rooms) {
        if (slot.storage == storage) {
            return slot.room;
        }
    }
    size_t room = strlen(storage);
    for (TextRoom& slot : text_rooms) {
        if (slot.storage == nullptr) {
            slot = {storage, room};
            return room;
        }
    }
    // Only the five rewritten entries ever come here, so the table never
    // fills; were it full, the entry keeps the room it shows now.
    return room;
}

} // namespace

bool FormatPath(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(out, PATH_SIZE, format, args);
    va_end(args);
    if (length < 0 || length >= PATH_SIZE) {
        out[0] = 0;
        return false;
    }
    return true;
}

void RewriteText(int index, const char* format, ...) {
    char* text = install_settings.menu_text[current_language][index];
    if (text == nullptr) {
        return;
    }
    size_t room = RoomOf(text);
    va_list args;
    va_start(args, format);
    vsnprintf(text, room + 1, format, args);
    va_end(args);
}

void ForgetTextRooms() {
    memset(text_rooms, 0, sizeof text_rooms);
}

const char* TextOf(int index) {
    const char* text = install_settings.menu_text[current_language][index];
    return text != nullptr ? text : "";
}

size_t FitColumns(const char* text, unsigned columns) {
    unsigned column = 0;
    size_t length = 0;
    for (; text[length] != 0; ++length) {
        if (text[length] == '\t') {
            column = (column + 8) & ~7u;
            continue;
        }
        if (column >= columns) {
            break;
        }
        ++column;
    }
    return length;
}
