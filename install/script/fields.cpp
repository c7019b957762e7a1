#include "install/script/fields.h"

#include <cstdint>

bool IsFieldSeparator(char b) {
    return static_cast<unsigned char>(b) <= 0x20 || b == ',';
}

// Passes one field: up to the next separator, a quoted span whole. An
// unclosed quote runs to the end of the line.
static const char* PassField(const char* p) {
    while (!IsFieldSeparator(*p)) {
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"') {
                ++p;
            }
            if (*p == '\0') {
                break;
            }
        }
        ++p;
    }
    return p;
}

const char* SkipFields(int n, const char* line) {
    const char* p = line;
    for (int i = 0; i < n && *p != '\0'; ++i) {
        p = PassField(p);
        while (*p != '\0' && IsFieldSeparator(*p)) {
            ++p;
        }
    }
    return p;
}

void CopyField(int n, const char* line, char* out) {
    const char* start = SkipFields(n, line);
    const char* end = PassField(start);
    int length = 0;
    for (const char* p = start; p < end && length < SCRIPT_FIELD_SIZE - 1; ++p) {
        out[length++] = *p;
    }
    out[length] = '\0';
}

// A field that does not start with a double quote is taken whole, as the
// bare word it is, so that DESTDIR C:\GAME\ means what it says. An opening
// quote without a closing one keeps the text to the end of the field.
void CopyQuotedField(int n, const char* line, char* out) {
    CopyField(n, line, out);
    if (out[0] != '"') {
        return;
    }
    int length = 0;
    for (const char* p = out + 1; *p != '\0' && *p != '"'; ++p) {
        out[length++] = *p;
    }
    out[length] = '\0';
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The number field `n` in 32 bits, wrapping as it goes; `fits` tells whether
// its digits stayed within 32 bits.
static uint32_t NumberValue(int n, const char* line, bool& fits) {
    char field[SCRIPT_FIELD_SIZE];
    CopyField(n, line, field);
    fits = true;
    // Only -1 is understood as a negative number; it starts the whole field.
    if (field[0] == '-' && field[1] == '1') {
        return UINT32_MAX;
    }
    uint64_t value = 0;
    const auto add = [&](unsigned base, int digit) {
        value = value * base + static_cast<uint64_t>(digit);
        fits = fits && value <= UINT32_MAX;
        value &= UINT32_MAX;
    };
    if (field[0] != '\0' && (field[1] == 'x' || field[1] == 'X')) {
        for (const char* p = field + 2; HexDigit(*p) >= 0; ++p) {
            add(16, HexDigit(*p));
        }
    } else {
        for (const char* p = field; *p >= '0' && *p <= '9'; ++p) {
            add(10, *p - '0');
        }
    }
    return static_cast<uint32_t>(value);
}

int32_t ParseNumberField(int n, const char* line) {
    bool fits = true;
    return static_cast<int32_t>(NumberValue(n, line, fits));
}

bool NumberFieldFits(int n, const char* line) {
    bool fits = true;
    NumberValue(n, line, fits);
    return fits;
}
