/*
 * Copies text with control bytes spelled as \xHH, stopping before the output would overflow.
 */
#include "install/script/escaped.h"

#include <cstdio>

const char* EscapeControls(const char* text, char* out, size_t size) {
    size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const bool control = byte < 0x20 || byte == 0x7F;
        const size_t needed = control ? 4 : 1;
        // The >= leaves room for the final zero byte, so a size of 1 gives an empty result.
        if (length + needed >= size) {
            break;
        }
        if (control) {
            snprintf(out + length, 5, "\\x%02X", byte);
        } else {
            out[length] = *p;
        }
        length += needed;
    }
    out[length] = '\0';
    return out;
}
