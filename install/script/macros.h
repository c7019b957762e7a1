// The $ text macros of MENUTEXT and MENUDETAIL texts.
#pragma once

// An expanded text holds at most EXPANSION_SIZE - 1 characters.
constexpr int EXPANSION_SIZE = 160;

// Replaces $m (source medium), $p (product name), $r (first RUNPROGRAM),
// $s (product start) and $v (read-me file) in `text`, in place, with the
// values of the install settings for `language` (0 to 7) as they stand now.
// Any other $ and the byte after it vanish. `text` must hold EXPANSION_SIZE
// bytes; the result is cut to fit.
void ExpandTextMacros(char* text, int language);
