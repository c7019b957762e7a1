// The host's execute permission, which DOS has no word for.
#pragma once

// Gives the destination file the execute bits of the source file, as `cp`
// keeps the mode, so that a product program installed from the CD still runs.
// Both are DOS paths; nothing happens when either has no host file.
void KeepExecutable(const char* source, const char* destination);
