#include "install/script/install_script.h"

#include "install/script/ascii_case.h"
#include "install/script/colours.h"
#include "install/script/escaped.h"
#include "install/script/fields.h"
#include "install/script/macros.h"
#include "install/script/script_line.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// The line being carried out, where a refusal is written, and the trace to
// note its effect in (nullptr while the installer reads).
struct ScriptLine {
    const char* text;
    unsigned long number;
    char* message;
    ScriptTrace* trace;
};

} // namespace

// Writes a fatal message for the line; the caller returns false at once.
[[gnu::format(printf, 2, 3)]] static bool Refuse(const ScriptLine& line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.message, SCRIPT_MESSAGE_SIZE, format, arguments);
    va_end(arguments);
    return false;
}

static const ScriptCommand* FindCommand(const char* word) {
    for (const ScriptCommand& command : script_commands) {
        if (EqualIgnoringCase(word, command.keyword)) {
            return &command;
        }
    }
    return nullptr;
}

// A text of the script as a message shows it: control characters escaped.
struct Shown {
    explicit Shown(const char* text) { EscapeControls(text, shown, sizeof shown); }
    char shown[SCRIPT_FIELD_SIZE * 4];
};

// A number is read in 32 bits: one with more digits is refused rather than
// wrapped into another number.
static bool NumberFits(const ScriptLine& line, int field) {
    if (NumberFieldFits(field, line.text)) {
        return true;
    }
    char text[SCRIPT_FIELD_SIZE];
    CopyField(field, line.text, text);
    return Refuse(line, "\n\nERROR : Number '%s' too large in line %lu of INSTALL.SET\n\n",
                  Shown(text).shown, line.number);
}

// The structural limits of the record are refused with a message rather
// than cut or skipped: a script that silently lost a language, a text or a
// file would install something other than its author meant.
static bool ReadLanguage(const ScriptLine& line, int languages, int* language) {
    if (!NumberFits(line, 1)) {
        return false;
    }
    const int32_t value = ParseNumberField(1, line.text);
    if (value < 0 || value >= languages) {
        return Refuse(line,
                      "\n\nERROR : Language %ld outside 0 to %d in line %lu of INSTALL.SET\n\n",
                      static_cast<long>(value), languages - 1, line.number);
    }
    *language = value;
    return true;
}

static bool ReadTextIndex(const ScriptLine& line, int* index) {
    if (!NumberFits(line, 2)) {
        return false;
    }
    const int32_t value = ParseNumberField(2, line.text);
    if (value < 0 || value >= TEXT_INDEX_COUNT) {
        return Refuse(line,
                      "\n\nERROR : Text index %ld outside 0 to %d in line %lu of INSTALL.SET\n\n",
                      static_cast<long>(value), TEXT_INDEX_COUNT - 1, line.number);
    }
    *index = value;
    return true;
}

static bool RoomFor(const ScriptLine& line, const char* keyword, unsigned long count,
                    int capacity) {
    if (count < static_cast<unsigned long>(capacity)) {
        return true;
    }
    return Refuse(line, "\n\nERROR : Too many %s lines (at most %d) in line %lu of INSTALL.SET\n\n",
                  keyword, capacity, line.number);
}

// File, directory and read-me names are joined to dest_dir and source_dir.
// A name that starts at a root, names a drive or climbs with ".." would
// reach outside them, so the script is refused; subdirectories are fine.
// The read-me is only read, never written: its name may climb out of
// source_dir (`may_climb`), and the drive keeps it from going further.
static bool StaysInside(const char* name, bool may_climb) {
    if (name[0] == '\\' || name[0] == '/') {
        return false;
    }
    if (name[0] != '\0' && name[1] == ':') {
        return false;
    }
    for (const char* part = name; *part != '\0' && !may_climb;) {
        const size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        part += length;
        if (*part != '\0') {
            ++part;
        }
    }
    return true;
}

static bool CheckPath(const ScriptLine& line, const char* name, bool may_climb = false) {
    if (StaysInside(name, may_climb)) {
        return true;
    }
    return Refuse(line,
                  "\n\nERROR : Unsafe path '%s' in line %lu of INSTALL.SET: a name must not start "
                  "with a drive or a backslash, nor contain '..'\n\n",
                  Shown(name).shown, line.number);
}

// Stores a copy of `text` in `slot`, giving back what was there.
static bool StoreText(const ScriptLine& line, char** slot, const char* text) {
    char* copy = strdup(text);
    if (copy == nullptr) {
        return Refuse(line, "\n\nERROR : Out of memory in line %lu of INSTALL.SET\n\n",
                      line.number);
    }
    std::free(*slot);
    *slot = copy;
    return true;
}

// Notes in the trace that `line` set the value `slot` stands for.
static void Note(const ScriptLine& line, unsigned long ScriptTrace::*slot) {
    if (line.trace != nullptr) {
        line.trace->*slot = line.number;
    }
}

template <size_t N>
static void Note(const ScriptLine& line, unsigned long (ScriptTrace::*table)[N], size_t index) {
    if (line.trace != nullptr) {
        (line.trace->*table)[index] = line.number;
    }
}

// The fixed string fields keep the first 143 characters of a longer value.
static void StoreFixed(char (&field)[SETTING_SIZE], const char* text) {
    const size_t length = strnlen(text, SETTING_SIZE - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

static bool CarryOut(const ScriptCommand& command, const ScriptLine& line) {
    InstallSettings& s = install_settings;
    char text[SCRIPT_FIELD_SIZE];
    int language = 0;
    switch (command.action) {
    case ScriptAction::menu_text:
    case ScriptAction::menu_detail: {
        int index = 0;
        if (!ReadLanguage(line, LANGUAGE_COUNT, &language) || !ReadTextIndex(line, &index)) {
            return false;
        }
        CopyQuotedField(3, line.text, text);
        ExpandTextMacros(text, language);
        const bool is_text = command.action == ScriptAction::menu_text;
        auto& table = is_text ? s.menu_text : s.menu_detail;
        if (!StoreText(line, &table[language][index], text)) {
            return false;
        }
        if (line.trace != nullptr) {
            (is_text ? line.trace->text_line : line.trace->detail_line)[language][index] =
                line.number;
        }
        return true;
    }
    case ScriptAction::colour: {
        char background[SCRIPT_FIELD_SIZE];
        CopyField(1, line.text, text);
        CopyField(2, line.text, background);
        s.colours.*command.colour = ColourAttribute(text, background);
        return true;
    }
    case ScriptAction::file_name: {
        if (!RoomFor(line, command.keyword, s.file_count, MAX_FILES)) {
            return false;
        }
        CopyField(3, line.text, text);
        const bool measure = text[0] == '?';
        if (!NumberFits(line, 1) || (!measure && !NumberFits(line, 3))) {
            return false;
        }
        CopyQuotedField(2, line.text, text);
        if (!CheckPath(line, text)) {
            return false;
        }
        FileEntry& entry = s.files[s.file_count];
        if (!StoreText(line, &entry.name, text)) {
            return false;
        }
        entry.measure_size = measure;
        entry.disk = static_cast<uint8_t>(ParseNumberField(1, line.text) & 0xFF);
        entry.size = entry.measure_size ? 0 : static_cast<uint32_t>(ParseNumberField(3, line.text));
        Note(line, &ScriptTrace::file_line, s.file_count);
        ++s.file_count;
        return true;
    }
    case ScriptAction::directory:
        if (!RoomFor(line, command.keyword, s.directory_count, MAX_DIRECTORIES)) {
            return false;
        }
        CopyQuotedField(1, line.text, text);
        if (!CheckPath(line, text) || !StoreText(line, &s.directories[s.directory_count], text)) {
            return false;
        }
        Note(line, &ScriptTrace::directory_line, s.directory_count);
        ++s.directory_count;
        return true;
    case ScriptAction::source_media:
        if (!ReadLanguage(line, LANGUAGE_COUNT, &language)) {
            return false;
        }
        CopyQuotedField(2, line.text, text);
        Note(line, &ScriptTrace::source_media_line, static_cast<size_t>(language));
        return StoreText(line, &s.source_media[language], text);
    case ScriptAction::product_source:
        CopyQuotedField(1, line.text, text);
        s.product_from_cd = EqualIgnoringCase(text, "CD");
        return true;
    case ScriptAction::dest_dir:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.dest_dir, text);
        Note(line, &ScriptTrace::dest_dir_line);
        return true;
    case ScriptAction::disk_identify:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.disk_identify, text);
        Note(line, &ScriptTrace::disk_identify_line);
        return true;
    case ScriptAction::product_name:
        if (!ReadLanguage(line, PRODUCT_LANGUAGE_COUNT, &language)) {
            return false;
        }
        CopyQuotedField(2, line.text, text);
        StoreFixed(s.product_name[language], text);
        Note(line, &ScriptTrace::product_name_line, static_cast<size_t>(language));
        return true;
    case ScriptAction::product_start:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.product_start, text);
        return true;
    case ScriptAction::readme_file:
        if (!ReadLanguage(line, PRODUCT_LANGUAGE_COUNT, &language)) {
            return false;
        }
        CopyQuotedField(2, line.text, text);
        text[SETTING_SIZE - 1] = '\0';
        if (!CheckPath(line, text, true)) {
            return false;
        }
        StoreFixed(s.readme_file[language], text);
        Note(line, &ScriptTrace::readme_line, static_cast<size_t>(language));
        return true;
    case ScriptAction::source_dir:
        CopyQuotedField(1, line.text, text);
        Note(line, &ScriptTrace::source_dir_line);
        return StoreText(line, &s.source_dir, text);
    case ScriptAction::run_program:
        if (!RoomFor(line, command.keyword, s.run_program_count, MAX_RUN_PROGRAMS)) {
            return false;
        }
        CopyQuotedField(1, line.text, text);
        if (!StoreText(line, &s.run_programs[s.run_program_count], text)) {
            return false;
        }
        Note(line, &ScriptTrace::run_program_line, s.run_program_count);
        ++s.run_program_count;
        return true;
    case ScriptAction::comment:
        return true;
    }
    return true;
}

// The reading shared by the installer and the checker. Without a trace it
// prints the progress and stops at the first refusal (-1, the message in
// `message`); with one it is quiet, records each refusal and goes on.
static int ReadLines(FILE* script, char* message, ScriptTrace* trace) {
    ResetInstallSettings();
    const bool quiet = trace != nullptr;
    if (!quiet) {
        std::printf("\nINSTALL ");
    }
    char text[SCRIPT_LINE_SIZE];
    ScriptLine line{text, 0, message, trace};
    // After a refusal of the line just read: true when the reading stops.
    const auto stops_here = [&]() {
        if (!quiet) {
            return true;
        }
        trace->refusals.push_back({line.number, message});
        return false;
    };
    while (!std::feof(script)) {
        ReadScriptLine(text, script);
        ++line.number;
        // A read error would never reach the end of the file.
        if (std::ferror(script)) {
            Refuse(line, "\n\nERROR : Couldn't read line %lu of INSTALL.SET\n\n", line.number);
            stops_here();
            return -1;
        }
        if (!quiet && line.number % 40 == 0) {
            std::putchar(0xFE);
        }
        if (IsFieldSeparator(text[0])) {
            continue;
        }
        char word[SCRIPT_FIELD_SIZE];
        CopyField(0, text, word);
        const ScriptCommand* command = FindCommand(word);
        if (command == nullptr) {
            Refuse(line, "\n\nERROR : Unknown command '%s' encountered in INSTALL.SET\n\n",
                   Shown(word).shown);
            if (stops_here()) {
                return -1;
            }
            continue;
        }
        if (!CarryOut(*command, line) && stops_here()) {
            return -1;
        }
    }
    if (quiet) {
        trace->line_count = line.number;
    } else {
        std::printf("\n");
    }
    return 0;
}

int ReadInstallScriptFrom(FILE* script, char* message) {
    return ReadLines(script, message, nullptr);
}

size_t TraceInstallScriptFrom(FILE* script, ScriptTrace* trace) {
    *trace = ScriptTrace{};
    char message[SCRIPT_MESSAGE_SIZE];
    ReadLines(script, message, trace);
    return trace->refusals.size();
}
