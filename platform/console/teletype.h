// Inside the platform: the BIOS teletype, which writes console output into
// the text page at the cursor (CR, LF, backspace, bell, wrapping and
// scrolling), and the record of what it wrote, so that a message printed
// just before a program fails can be shown again on the normal screen.
#pragma once

#include <cstdint>
#include <string>

namespace platform::teletype {

void write(uint8_t character);

// The text written on this machine (its last few KiB).
const std::string& transcript();

} // namespace platform::teletype
