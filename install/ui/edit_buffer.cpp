// Insert-only editing in a NUL-terminated buffer.
#include "install/ui/prompts.h"

#include <cstring>

void InsertChar(char* buffer, unsigned position, char character) {
    const size_t length = std::strlen(buffer);
    if (position > length) {
        return;
    }
    // Shifts the tail and its zero byte one place right, so the buffer needs room for one more
    // byte; inserting 'X' at 1 in "AB" gives "AXB".
    std::memmove(buffer + position + 1, buffer + position, length - position + 1);
    buffer[position] = character;
}

void DeleteChar(char* buffer, unsigned position) {
    const size_t length = std::strlen(buffer);
    if (position >= length) {
        return;
    }
    // Moving length - position bytes pulls the rest and its zero byte left by one; a position at
    // or past the end changes nothing.
    std::memmove(buffer + position, buffer + position + 1, length - position);
}
