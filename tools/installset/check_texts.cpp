// The texts of the menus and panels: present for every language the
// language menu offers, and short enough for where they are shown.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "tools/installset/check_context.h"

#include <algorithm>
#include <cstring>

namespace installset {

namespace {

// The languages the language menu offers; its own texts are language 0's.
constexpr int offered_languages[] = {0, 3};

// One menu or panel the installer draws, with the flags that decide which of its texts and details
// are needed.
struct Shown {
    const MenuDef* menu;
    const char* where;
    bool run;       // run by RunMenu, so its items' details fill the footer
    bool all_disks; // shown only when the product spans more than one disk
};

// Only the disk request has all_disks set, so NeedsOf leaves it out when the product does not ask
// for disks.
const Shown shown_menus[] = {
    {&main_menu, "main menu", true, false},
    {&quit_menu, "quit question", true, false},
    {&low_space_menu, "low-space question", true, false},
    {&low_space_panel, "low-space notice", false, false},
    {&progress_panel, "progress panel", false, false},
    {&directory_panel, "directory panel", false, false},
    {&failed_panel, "failure message", false, false},
    {&complete_panel, "completion message", false, false},
    {&read_error_panel, "read-error message", false, false},
    {&write_error_panel, "write-error message", false, false},
    {&destination_menu, "destination prompt", false, false},
    {&bad_path_panel, "bad-path message", false, false},
    {&disk_panel, "disk request", false, true},
};

// A text index shown directly rather than through a menu. all_disks has the same meaning as in
// Shown.
struct Fixed {
    int index;
    const char* where;
    bool all_disks;
};

// Texts written in front of a rewritten entry.
const Fixed labels[] = {{41, "copying label", false},
                        {42, "file bar label", false},
                        {43, "total bar label", false},
                        {53, "disk request label", true}};
// Footers shown by index rather than through a menu item.
const Fixed footers[] = {{18, "footer during the installation", false},
                         {36, "footer of the destination prompt", false},
                         {44, "footer of the read-me viewer", false}};

// For each text index, the name of the first place that shows it. nullptr means no place needs it,
// and the = {} initializer starts every entry as nullptr.
struct Needs {
    const char* text_where[TEXT_INDEX_COUNT] = {};
    const char* detail_where[TEXT_INDEX_COUNT] = {};
};

void Need(const char** where, int index, const char* what) {
    // Only the first place is kept, so an index shared by several places is reported under
    // whichever is recorded first: shown_menus order, then labels, footers and the language menu.
    if (where[index] == nullptr) {
        where[index] = what;
    }
}

void NeedMenu(Needs* needs, const MenuDef& menu, const char* where, bool run) {
    Need(needs->text_where, menu.title, where);
    for (int i = 0; i < menu.count; ++i) {
        Need(needs->text_where, menu.items[i].text, where);
        if (run) {
            // Item details are needed only for run menus, whose footer shows them.
            Need(needs->detail_where, menu.items[i].detail, where);
        }
    }
}

Needs NeedsOf(int language, bool several_disks) {
    Needs needs;
    for (const Shown& shown : shown_menus) {
        // Footers are needed whatever the disk count. The language menu is added only for language
        // 0, because its texts are language 0's.
        if (several_disks || !shown.all_disks) {
            NeedMenu(&needs, *shown.menu, shown.where, shown.run);
        }
    }
    for (const Fixed& label : labels) {
        if (several_disks || !label.all_disks) {
            Need(needs.text_where, label.index, label.where);
        }
    }
    for (const Fixed& footer : footers) {
        Need(needs.detail_where, footer.index, footer.where);
    }
    if (language == 0) {
        NeedMenu(&needs, language_menu, "language menu", true);
    }
    return needs;
}

bool HasTexts(int language) {
    for (int i = 0; i < TEXT_INDEX_COUNT; ++i) {
        // Any text or detail at all counts. CheckMissing uses this to tell an unused language from
        // one with gaps.
        if (install_settings.menu_text[language][i] != nullptr ||
            install_settings.menu_detail[language][i] != nullptr) {
            return true;
        }
    }
    return false;
}

unsigned long FirstLineOf(const ScriptTrace& trace, int language) {
    unsigned long first = 0;
    for (int i = 0; i < TEXT_INDEX_COUNT; ++i) {
        for (unsigned long line : {trace.text_line[language][i], trace.detail_line[language][i]}) {
            // The smallest nonzero line over all texts and details of the language. The result is
            // 0 when the language has none.
            if (line != 0 && (first == 0 || line < first)) {
                first = line;
            }
        }
    }
    return first;
}

// The footer's two rows: a text of 80 characters or more breaks at the last
// blank among characters 1 to 79, and what follows must fit the second row.
bool FitsFooter(const char* text) {
    const size_t length = std::strlen(text);
    // Under 80 characters the text fits on one row.
    if (length < 80) {
        return true;
    }
    // Scans down from character 79 to 1, and character 0 is never a break point. When at is 1 and
    // decrements to 0, the loop ends.
    for (size_t at = 79; at >= 1; --at) {
        if (text[at] == ' ') {
            // The rest after the blank is length - at - 1. For example a length of 100 with the
            // last blank at 60 leaves 39, which fits. With no blank the text does not fit.
            return length - at - 1 <= 80;
        }
    }
    return false;
}

void CheckMissing(CheckContext& context, int language, const Needs& needs) {
    const InstallSettings& s = install_settings;
    // A language with no texts at all gets one warning instead of one for every needed index.
    if (!HasTexts(language)) {
        context.Warning(
            0, Format("language %d has no texts, yet the language menu offers it", language));
        return;
    }
    for (int i = 0; i < TEXT_INDEX_COUNT; ++i) {
        if (needs.text_where[i] != nullptr && s.menu_text[language][i] == nullptr) {
            context.Warning(
                0, Format("language %d has no MENUTEXT %d (%s)", language, i, needs.text_where[i]));
        }
        if (needs.detail_where[i] != nullptr && s.menu_detail[language][i] == nullptr) {
            context.Warning(0, Format("language %d has no MENUDETAIL %d (%s)", language, i,
                                      needs.detail_where[i]));
        }
    }
    if (s.product_name[language][0] == '\0') {
        context.Warning(0, Format("language %d has no PRODUCTNAME for the title line", language));
    }
}

void CheckLengths(CheckContext& context, int language, const Needs& needs) {
    const InstallSettings& s = install_settings;
    const ScriptTrace& trace = *context.trace;
    for (int i = 0; i < TEXT_INDEX_COUNT; ++i) {
        const char* text = s.menu_text[language][i];
        // Only needed texts are measured, against PANEL_TEXT_MAX. Details go through FitsFooter
        // instead.
        if (needs.text_where[i] != nullptr && text != nullptr &&
            std::strlen(text) > static_cast<size_t>(PANEL_TEXT_MAX)) {
            context.Warning(trace.text_line[language][i],
                            Format("MENUTEXT %d %d has %zu characters; the %s shows %d", language,
                                   i, std::strlen(text), needs.text_where[i], PANEL_TEXT_MAX));
        }
        const char* detail = s.menu_detail[language][i];
        if (needs.detail_where[i] != nullptr && detail != nullptr && !FitsFooter(detail)) {
            context.Warning(
                trace.detail_line[language][i],
                Format("MENUDETAIL %d %d does not fit the footer's two rows of 80", language, i));
        }
    }
}

size_t LengthOf(int language, int index) {
    const char* text = install_settings.menu_text[language][index];
    // A missing text counts as length 0.
    return text == nullptr ? 0 : std::strlen(text);
}

// A rewritten entry's room is the length of its placeholder.
void CheckRoom(CheckContext& context, int language, int index, size_t needed,
               const std::string& what) {
    const char* text = install_settings.menu_text[language][index];
    // A missing text is skipped, since CheckMissing reports it. A placeholder exactly needed
    // characters long passes.
    if (text == nullptr || std::strlen(text) >= needed) {
        return;
    }
    context.Warning(context.trace->text_line[language][index],
                    Format("MENUTEXT %d %d has room for %zu characters; %s needs %zu", language,
                           index, std::strlen(text), what.c_str(), needed));
}

void CheckPlaceholders(CheckContext& context, int language, bool several_disks) {
    const InstallSettings& s = install_settings;
    const char* longest_file = "";
    for (uint32_t i = 0; i < s.file_count; ++i) {
        // Measured by strlen, and among equal lengths the first file is kept.
        if (std::strlen(s.files[i].name) > std::strlen(longest_file)) {
            longest_file = s.files[i].name;
        }
    }
    // Index 15 must hold label 41's length + 3 + the longest file name. For example 7 + 3 + 9
    // ("SETUP.EXE") gives 19. The check is skipped when there are no files.
    if (s.file_count > 0) {
        CheckRoom(context, language, 15, LengthOf(language, 41) + 3 + std::strlen(longest_file),
                  Format("copying '%s'", longest_file));
    }
    CheckRoom(context, language, 16, LengthOf(language, 42) + 1 + 30, "the file bar");
    CheckRoom(context, language, 17, LengthOf(language, 43) + 1 + 30, "the total bar");

    // "Creating directory '%s'": every level of dest_dir, then each entry.
    std::string longest_directory(s.dest_dir);
    if (!longest_directory.empty()) {
        // Drops DESTDIR's last character, the closing backslash CheckDestDir requires, so
        // "C:\\GAME\\" becomes "C:\\GAME".
        longest_directory.pop_back();
    }
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        const std::string path = std::string(s.dest_dir) + s.directories[i];
        if (path.size() > longest_directory.size()) {
            longest_directory = path;
        }
    }
    if (!longest_directory.empty()) {
        // For example "C:\\GAME\\DATA" (12 characters) needs 21 + 12 = 33.
        CheckRoom(context, language, 19, 21 + longest_directory.size(),
                  Format("creating '%s'", longest_directory.c_str()));
    }
    CheckRoom(context, language, 37, DEST_PATH_TYPED_MAX,
              Format("a typed path of %d characters", DEST_PATH_TYPED_MAX));
    if (several_disks) {
        // highest starts at 0, so no files means one digit. The disk's digit count is added to
        // label 53, for example disk 12 adds 2.
        int highest = 0;
        for (uint32_t i = 0; i < s.file_count; ++i) {
            highest = std::max(highest, static_cast<int>(s.files[i].disk));
        }
        CheckRoom(context, language, 52, LengthOf(language, 53) + std::to_string(highest).size(),
                  Format("asking for disk %d", highest));
    }
}

} // namespace

void CheckTexts(CheckContext& context) {
    // Computed once and used both for NeedsOf and for the disk placeholder.
    const bool several_disks = context.AsksForDisks();
    for (int language : offered_languages) {
        const Needs needs = NeedsOf(language, several_disks);
        CheckMissing(context, language, needs);
        CheckLengths(context, language, needs);
        CheckPlaceholders(context, language, several_disks);
    }
    // Any language outside offered_languages that has texts gets a warning, placed at its first
    // text line.
    for (int language = 0; language < LANGUAGE_COUNT; ++language) {
        if (std::find(std::begin(offered_languages), std::end(offered_languages), language) ==
                std::end(offered_languages) &&
            HasTexts(language)) {
            context.Warning(FirstLineOf(*context.trace, language),
                            Format("language %d is never shown: the language menu offers "
                                   "languages 0 and 3",
                                   language));
        }
    }
}

} // namespace installset
