#include "install/script/macros.h"

#include "install/script/settings.h"

#include <cstring>

// The value a macro letter stands for, read from the settings as they are
// now; nullptr or "" when the script has not given it (yet). Product name and
// read-me file exist for languages 0 to 3 only: for 4 to 7 they are empty.
static const char* MacroValue(char letter, int language) {
    const InstallSettings& s = install_settings;
    const bool product_language = language >= 0 && language < PRODUCT_LANGUAGE_COUNT;
    switch (letter) {
    case 'm':
    case 'M':
        return language >= 0 && language < LANGUAGE_COUNT ? s.source_media[language] : nullptr;
    case 'p':
    case 'P':
        return product_language ? s.product_name[language] : nullptr;
    case 'r':
    case 'R':
        return s.run_program_count > 0 ? s.run_programs[0] : nullptr;
    case 's':
    case 'S':
        return s.product_start;
    case 'v':
    case 'V':
        return product_language ? s.readme_file[language] : nullptr;
    default:
        return nullptr;
    }
}

void ExpandTextMacros(char* text, int language) {
    char expanded[EXPANSION_SIZE];
    int length = 0;
    // Whatever does not fit in the expansion buffer is cut off.
    const auto append = [&](char c) {
        if (length < EXPANSION_SIZE - 1) {
            expanded[length++] = c;
        }
    };
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '$') {
            append(*p);
            continue;
        }
        // A $ at the very end of the text has no letter and simply vanishes.
        if (p[1] == '\0') {
            break;
        }
        ++p;
        if (const char* value = MacroValue(*p, language)) {
            for (; *value != '\0'; ++value) {
                append(*value);
            }
        }
    }
    expanded[length] = '\0';
    std::memcpy(text, expanded, static_cast<size_t>(length) + 1);
}
