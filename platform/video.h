// The colour text screen: the 80-column page at linear 0xB8000 (character,
// attribute), the video BIOS (int 0x10 functions 0x00, 0x01, 0x02, 0x0F,
// 0x1130) and the terminal that shows it.
#pragma once

namespace platform::video {

constexpr int columns = 80;

// Rows of the screen as the video BIOS reports them: the terminal's height
// (25 without a terminal; the machine's choice with Backends::Terminal::none).
// The page keeps at least 25.
int rows();

// Brings the terminal up to date with the text page now (at most about 70
// times a second; sooner calls are folded into the next).
void present();

// True when the text page written now would reach the terminal at the next
// update; false while updates are being folded by the rate limit, so that a
// page written meanwhile would never be seen as it is. Without a terminal
// always true: the page itself is then what is read.
bool update_due();

} // namespace platform::video
