// The line reader shared by INSTALL.SET and the read-me file.
#pragma once

#include <cstdio>

// Every caller reads into a buffer of this size: at most 511 characters and
// the terminating zero byte.
constexpr int SCRIPT_LINE_SIZE = 512;

// Reads the next line of `stream` into `line` (SCRIPT_LINE_SIZE bytes) and
// zero-terminates it. Every line ending ends a line and is not stored: CR LF,
// LF alone and CR alone; the end of the file ends the line too. (A file saved
// with bare line feeds would otherwise read as one line, and one such line
// would swallow the next.)
// The characters of a line beyond the 511th are dropped, up to its end.
void ReadScriptLine(char* line, FILE* stream);
