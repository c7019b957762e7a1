/*
 * Compares two words byte by byte, folding only a to z to upper case.
 */
#include "install/script/ascii_case.h"

static char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    while (*a != '\0' && UpperAscii(*a) == UpperAscii(*b)) {
        ++a;
        ++b;
    }
    // Equal only when b ends there too.
    return UpperAscii(*a) == UpperAscii(*b);
}
