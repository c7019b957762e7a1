// The files a program is installed with, outside the DOS drives. A program
// installed as <prefix>/bin/<program> keeps its read-only data in
// <prefix>/share/<program>; the way from the one directory to the other is
// fixed when the program is built, so an installed tree works under any
// prefix it is moved to.
#pragma once

#include <cstdio>
#include <string>

// The running program's installed data directory, as a host path, when it
// exists; empty otherwise (a program run from its build tree has none).
std::string installed_data_directory(const char* program);

// Opens host file `directory`/`name` for binary reading; nullptr when it
// cannot be opened.
FILE* open_data_file(const std::string& directory, const char* name);

// The host directory behind the DOS current directory, for messages that
// tell a user where a file was looked for.
std::string current_directory_on_host();
