// Paths and rewritten texts: every string the engine builds goes through
// these two, so none is ever written past its storage.
#pragma once

#include <cstddef>

// Formats into `out` (PATH_SIZE bytes). Returns false, leaving an empty
// string, when the result would not fit: a cut path could name some other
// file, so callers treat it as a path that cannot be opened or created.
bool FormatPath(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Rewrites text `index` of the current language. Its room is the length of
// the text the script gave (the placeholder), remembered the first time the
// entry is rewritten: a longer result is cut to the room, an absent entry is
// left absent.
void RewriteText(int index, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Forgets the remembered rooms; for a settings record read afresh (tests).
void ForgetTextRooms();

// Text `index` of the current language, or "" when the script gave none.
const char* TextOf(int index);

// How many characters of `text` DrawText can write from column 0 within
// `columns` columns, tabs moving to the next multiple of 8.
size_t FitColumns(const char* text, unsigned columns);
