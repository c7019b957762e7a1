// Code page 437, the PC's character set, as Unicode: what each byte of the
// text page looks like on screen (0x00 and 0x20 both show a blank; 0x01 to
// 0x1F and 0x7F are the PC's glyphs, not control codes).
#pragma once

#include <cstdint>
#include <string>

namespace platform::cp437 {

char32_t to_unicode(uint8_t byte);
// The byte that shows `code_point` (a blank is 0x20), or -1 when none does.
int from_unicode(char32_t code_point);
// Appends the UTF-8 form of what `byte` shows to `out`.
void append_utf8(std::string& out, uint8_t byte);

} // namespace platform::cp437
