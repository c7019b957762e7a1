// The scan codes of the PC's extended keys. getch() (and DOS int 0x21
// functions 0x07 and 0x08) gives an extended key as 0 and then its scan code;
// the plain characters of the same values ('H' for Up) are told apart only by
// the 0 before them.
#pragma once

#include <cstdint>

namespace platform::keys::scan {

constexpr uint8_t up = 0x48, down = 0x50, left = 0x4B, right = 0x4D;
constexpr uint8_t home = 0x47, end = 0x4F, page_up = 0x49, page_down = 0x51;
constexpr uint8_t insert = 0x52, del = 0x53, shift_tab = 0x0F;
// F1 to F10 are f1 to f1 + 9; F11 and F12 came later and sit apart.
constexpr uint8_t f1 = 0x3B, f11 = 0x85, f12 = 0x86;

} // namespace platform::keys::scan
