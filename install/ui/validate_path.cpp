// The form of a destination path: a drive and a chain of 8.3 names.
#include "install/ui/prompts.h"

#include <cstring>

int ValidatePath(const char* path) {
    // Split the standard DOS way: drive, directory up to and including the
    // last backslash or slash, name after it.
    const bool has_drive = path[0] != '\0' && path[1] == ':';
    if (!has_drive) {
        return 0;
    }
    const char* const directory = path + 2;
    const char* last_separator = nullptr;
    for (const char* p = directory; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            last_separator = p;
        }
    }
    if (last_separator == nullptr || *last_separator != '\\' || last_separator[1] != '\0') {
        return 0;
    }

    // A full stop starts the extension without resetting its count, so
    // "A.B.C" counts B and C together as one extension.
    bool in_extension = false;
    int name_length = 0;
    int extension_length = 0;
    for (const char* p = directory; p <= last_separator; ++p) {
        if (*p == '.') {
            in_extension = true;
            name_length = 0;
        } else if (*p == '\\') {
            in_extension = false;
            name_length = 0;
            extension_length = 0;
        } else if (!in_extension) {
            if (++name_length > 8) {
                return 0;
            }
        } else if (++extension_length > 3) {
            return 0;
        }
    }
    return 1;
}
