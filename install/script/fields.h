// Fields of a script line: runs of non-separator bytes, where a double quote
// opens a span that runs to the next double quote and keeps separators in.
#pragma once

#include <cstdint>

// A field copied out of a line goes into a buffer of this size.
constexpr int SCRIPT_FIELD_SIZE = 512;

// True for the zero byte, every control character, space and the comma.
bool IsFieldSeparator(char b);

// Position of the first byte of field `n` (0 to 255) of `line`; the
// terminating zero byte when the line has fewer fields.
const char* SkipFields(int n, const char* line);

// Copies field `n` into `out` (SCRIPT_FIELD_SIZE bytes), quotes kept.
void CopyField(int n, const char* line, char* out);

// Copies the text between the quotes of field `n` into `out`
// (SCRIPT_FIELD_SIZE bytes).
void CopyQuotedField(int n, const char* line, char* out);

// Field `n` as a number: decimal, hexadecimal with an x as second
// character, or -1 for anything that starts with "-1"; 0 when malformed.
int32_t ParseNumberField(int n, const char* line);

// False when the digits of field `n` give a number past 32 bits, which
// ParseNumberField wraps.
bool NumberFieldFits(int n, const char* line);
