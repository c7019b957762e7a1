// The two prompts outside the menus: the destination path and the DOS
// critical error.
#pragma once

#include <cstdint>

// The path holds at most this many characters typed; Enter may add a
// backslash after them.
constexpr int DEST_PATH_TYPED_MAX = 72;

// Lets the user edit dest_dir in the destination panel; dest_dir holds the
// path as last shown when it returns (also after Esc).
void EditDestination();

// 1 when `path` is a drive followed by a chain of DOS 8.3 names, each ended
// by a backslash; else 0.
int ValidatePath(const char* path);

// Inserts `character` at `position` of the NUL-terminated `buffer`; the rest
// moves one place right. The caller keeps room for it.
void InsertChar(char* buffer, unsigned position, char character);
// Removes the character at `position`; the rest moves one place left.
void DeleteChar(char* buffer, unsigned position);

// The bad-path warning, with a beep, until a key is pressed.
void ShowBadPath();

// The handler installed with dos_harderr: shows the read or write error
// panel and answers retry (1) or ignore (0) by the key pressed; an error that
// is not on a disk fails (3) at once.
int CriticalErrorHandler(unsigned device_error, unsigned error_code, unsigned* device_header);

// DOS console input without echo (int 0x21 function 0x07).
uint8_t DosGetKey();
