// Word comparison for keywords and colour names.
#pragma once

// True when the two words are equal, ignoring the case of the letters A to Z
// only (bytes from 0x80 up are compared as they are).
bool EqualIgnoringCase(const char* a, const char* b);
