#include "install/script/install_script.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "install/script/ascii_case.h"
#include "install/script/colours.h"
#include "install/script/fields.h"
#include "install/script/macros.h"
#include "install/script/script_line.h"

namespace {

// The line being carried out and where a refusal is written.
struct ScriptLine {
    const char* text;
    unsigned long number;
    char* message;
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
    for (const ScriptCommand& command : script_commands)
        if (EqualIgnoringCase(word, command.keyword))
            return &command;
    return nullptr;
}

// The structural limits of the record are refused with a message rather
// than cut or skipped: a script that silently lost a language, a text or a
// file would install something other than its author meant.
static bool ReadLanguage(const ScriptLine& line, int languages, int* language) {
    const int32_t value = ParseNumberField(1, line.text);
    if (value < 0 || value >= languages)
        return Refuse(line,
                      "\n\nERROR : Language %ld outside 0 to %d in line %lu of INSTALL.SET\n\n",
                      static_cast<long>(value), languages - 1, line.number);
    *language = value;
    return true;
}

static bool ReadTextIndex(const ScriptLine& line, int* index) {
    const int32_t value = ParseNumberField(2, line.text);
    if (value < 0 || value >= TEXT_INDEX_COUNT)
        return Refuse(line,
                      "\n\nERROR : Text index %ld outside 0 to %d in line %lu of INSTALL.SET\n\n",
                      static_cast<long>(value), TEXT_INDEX_COUNT - 1, line.number);
    *index = value;
    return true;
}

static bool RoomFor(const ScriptLine& line, const char* keyword, unsigned long count,
                    int capacity) {
    if (count < static_cast<unsigned long>(capacity))
        return true;
    return Refuse(line, "\n\nERROR : Too many %s lines (at most %d) in line %lu of INSTALL.SET\n\n",
                  keyword, capacity, line.number);
}

// File, directory and read-me names are joined to dest_dir and source_dir.
// A name that starts at a root, names a drive or climbs with ".." would
// reach outside them, so the script is refused; subdirectories are fine.
static bool StaysInside(const char* name) {
    if (name[0] == '\\' || name[0] == '/')
        return false;
    if (name[0] != '\0' && name[1] == ':')
        return false;
    for (const char* part = name; *part != '\0';) {
        const size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += length;
        if (*part != '\0')
            ++part;
    }
    return true;
}

static bool CheckPath(const ScriptLine& line, const char* name) {
    if (StaysInside(name))
        return true;
    return Refuse(line,
                  "\n\nERROR : Unsafe path '%s' in line %lu of INSTALL.SET: a name must not start "
                  "with a drive or a backslash, nor contain '..'\n\n",
                  name, line.number);
}

// Stores a copy of `text` in `slot`, giving back what was there.
static bool StoreText(const ScriptLine& line, char** slot, const char* text) {
    char* copy = strdup(text);
    if (copy == nullptr)
        return Refuse(line, "\n\nERROR : Out of memory in line %lu of INSTALL.SET\n\n",
                      line.number);
    std::free(*slot);
    *slot = copy;
    return true;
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
        if (!ReadLanguage(line, LANGUAGE_COUNT, &language) || !ReadTextIndex(line, &index))
            return false;
        CopyQuotedField(3, line.text, text);
        ExpandTextMacros(text, language);
        auto& table = command.action == ScriptAction::menu_text ? s.menu_text : s.menu_detail;
        return StoreText(line, &table[language][index], text);
    }
    case ScriptAction::colour: {
        char background[SCRIPT_FIELD_SIZE];
        CopyField(1, line.text, text);
        CopyField(2, line.text, background);
        s.colours.*command.colour = ColourAttribute(text, background);
        return true;
    }
    case ScriptAction::file_name: {
        if (!RoomFor(line, command.keyword, s.file_count, MAX_FILES))
            return false;
        CopyQuotedField(2, line.text, text);
        if (!CheckPath(line, text))
            return false;
        FileEntry& entry = s.files[s.file_count];
        if (!StoreText(line, &entry.name, text))
            return false;
        entry.disk = static_cast<uint8_t>(ParseNumberField(1, line.text) & 0xFF);
        CopyField(3, line.text, text);
        entry.measure_size = text[0] == '?';
        entry.size = entry.measure_size ? 0 : static_cast<uint32_t>(ParseNumberField(3, line.text));
        ++s.file_count;
        return true;
    }
    case ScriptAction::directory:
        if (!RoomFor(line, command.keyword, s.directory_count, MAX_DIRECTORIES))
            return false;
        CopyQuotedField(1, line.text, text);
        if (!CheckPath(line, text) || !StoreText(line, &s.directories[s.directory_count], text))
            return false;
        ++s.directory_count;
        return true;
    case ScriptAction::source_media:
        if (!ReadLanguage(line, LANGUAGE_COUNT, &language))
            return false;
        CopyQuotedField(2, line.text, text);
        return StoreText(line, &s.source_media[language], text);
    case ScriptAction::product_source:
        CopyQuotedField(1, line.text, text);
        s.product_from_cd = EqualIgnoringCase(text, "CD");
        return true;
    case ScriptAction::dest_dir:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.dest_dir, text);
        return true;
    case ScriptAction::disk_identify:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.disk_identify, text);
        return true;
    case ScriptAction::product_name:
        if (!ReadLanguage(line, PRODUCT_LANGUAGE_COUNT, &language))
            return false;
        CopyQuotedField(2, line.text, text);
        StoreFixed(s.product_name[language], text);
        return true;
    case ScriptAction::product_start:
        CopyQuotedField(1, line.text, text);
        StoreFixed(s.product_start, text);
        return true;
    case ScriptAction::readme_file:
        if (!ReadLanguage(line, PRODUCT_LANGUAGE_COUNT, &language))
            return false;
        CopyQuotedField(2, line.text, text);
        // Checked as stored: cutting could leave a ".." at the end.
        text[SETTING_SIZE - 1] = '\0';
        if (!CheckPath(line, text))
            return false;
        StoreFixed(s.readme_file[language], text);
        return true;
    case ScriptAction::source_dir:
        CopyQuotedField(1, line.text, text);
        return StoreText(line, &s.source_dir, text);
    case ScriptAction::run_program:
        if (!RoomFor(line, command.keyword, s.run_program_count, MAX_RUN_PROGRAMS))
            return false;
        CopyQuotedField(1, line.text, text);
        if (!StoreText(line, &s.run_programs[s.run_program_count], text))
            return false;
        ++s.run_program_count;
        return true;
    case ScriptAction::comment:
        return true;
    }
    return true;
}

int ReadInstallScriptFrom(FILE* script, char* message) {
    ResetInstallSettings();
    std::printf("\nINSTALL ");
    char text[SCRIPT_LINE_SIZE];
    ScriptLine line{text, 0, message};
    while (!std::feof(script)) {
        ReadScriptLine(text, script);
        ++line.number;
        // A read error would never reach the end of the file.
        if (std::ferror(script)) {
            Refuse(line, "\n\nERROR : Couldn't read line %lu of INSTALL.SET\n\n", line.number);
            return -1;
        }
        if (line.number % 40 == 0)
            std::putchar(0xFE);
        if (IsFieldSeparator(text[0]))
            continue;
        char word[SCRIPT_FIELD_SIZE];
        CopyField(0, text, word);
        const ScriptCommand* command = FindCommand(word);
        if (command == nullptr) {
            Refuse(line, "\n\nERROR : Unknown command '%s' encountered in INSTALL.SET\n\n", word);
            return -1;
        }
        if (!CarryOut(*command, line))
            return -1;
    }
    std::printf("\n");
    return 0;
}
