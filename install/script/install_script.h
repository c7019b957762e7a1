// Reading INSTALL.SET into the install settings.
#pragma once

#include "install/script/settings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a command line does; one ScriptCommand row per keyword.
enum class ScriptAction : uint8_t {
    menu_text,
    menu_detail,
    colour,
    file_name,
    directory,
    source_media,
    product_source,
    dest_dir,
    disk_identify,
    product_name,
    product_start,
    readme_file,
    source_dir,
    run_program,
    comment,
};

struct ScriptCommand {
    const char* keyword;           // matched whole, ignoring case
    uint8_t fields_read;           // fields after the keyword that the command uses
    ScriptAction action;           // what it does with them
    uint8_t ColourScheme::*colour; // the byte a colour command sets, else nullptr
};

constexpr int SCRIPT_COMMAND_COUNT = 32;
extern const ScriptCommand script_commands[SCRIPT_COMMAND_COUNT];

// Reads "install.set" from the current directory into install_settings.
// Prints "\nINSTALL ", a square (0xFE) after every 40th line and "\n". A
// script that cannot be opened or that is refused ends the program with a
// message beginning "ERROR : " and exit status -1.
void ReadInstallScript();

// Room for any fatal message of the reader, with the longest word or path a
// line can hold.
constexpr int SCRIPT_MESSAGE_SIZE = 768;

// The reading itself, on an open stream: resets install_settings and reads
// every line, printing the progress as ReadInstallScript does. Returns 0, or
// -1 with the fatal message (the whole text to print) in `message`
// (SCRIPT_MESSAGE_SIZE bytes), having stopped at the line at fault.
int ReadInstallScriptFrom(FILE* script, char* message);

// One line the reader refused: its number and the message the installer
// prints for it.
struct ScriptRefusal {
    unsigned long line;
    std::string message;
};

// Where each value of the record came from (the number of the line that set
// it last, 0 for none) and every line refused. Filled by
// TraceInstallScriptFrom for a checker that reports on the whole script.
struct ScriptTrace {
    unsigned long line_count;
    unsigned long text_line[LANGUAGE_COUNT][TEXT_INDEX_COUNT];
    unsigned long detail_line[LANGUAGE_COUNT][TEXT_INDEX_COUNT];
    unsigned long file_line[MAX_FILES];
    unsigned long directory_line[MAX_DIRECTORIES];
    unsigned long run_program_line[MAX_RUN_PROGRAMS];
    unsigned long source_media_line[LANGUAGE_COUNT];
    unsigned long product_name_line[PRODUCT_LANGUAGE_COUNT];
    unsigned long readme_line[PRODUCT_LANGUAGE_COUNT];
    unsigned long dest_dir_line;
    unsigned long source_dir_line;
    unsigned long disk_identify_line;
    std::vector<ScriptRefusal> refusals;
};

// Reads the script as ReadInstallScriptFrom does, into install_settings,
// but prints nothing and does not stop at a refused line: the refusal is
// recorded in `trace` and the next line is read, the refused line having
// changed nothing. Returns the number of refusals.
size_t TraceInstallScriptFrom(FILE* script, ScriptTrace* trace);
