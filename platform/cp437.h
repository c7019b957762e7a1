// Code page 437, the PC's character set, as Unicode: what each byte of the
// text page looks like on screen (0x00 and 0x20 both show a blank; 0x01 to
// 0x1F and 0x7F are the PC's glyphs, not control codes).
#pragma once

#include <cstdint>

namespace platform::cp437 {

char32_t to_unicode(uint8_t byte);
// The byte that shows `code_point` (a blank is 0x20), or -1 when none does.
int from_unicode(char32_t code_point);

} // namespace platform::cp437
