/*
 * Tests the installer-script checker against a product that installset-make lays out, broken in
 * one way per case. Make lays the product out in a fresh folder and reads the generated
 * INSTALL.SET into `lines`, with line endings stripped. A case's `breaks` lambda then edits those
 * lines or the files on the media, and sets `marked` to the line the report should point at. Check
 * writes the lines back, runs CheckInstallSet and renders the compiler-form report. Expected puts
 * `marked` into the expected text. The calls must go in that order, because Expected reads
 * `marked` only after the lambda has set it.
 */
#include "install/script/ascii_case.h"
#include "install/script/fields.h"
#include "product_tree.h"
#include "tools/installset/check.h"
#include "tools/installset/make.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using installset_test::ReadFile;
using installset_test::WriteFile;

namespace {

// A small product laid out by installset-make with the example CD's script
// (programs left out), on one CD or, with a disk size, on two disks; the
// cases then break its script or its media.
class InstallSetCheckTest : public testing::Test {
  public:
    // Lays out the product in a folder of its own, `name`.
    void Make(const std::string& name, uint64_t disk_bytes) {
        // Each call gets its own folder under the scratch directory, so one case's changes to the
        // media never reach the next case.
        const fs::path root = scratch.path() / name;
        cd = root / "cd";
        // Both are reset, so that the first Append or Replace of the new case sets `marked`
        // afresh.
        lines.clear();
        marked = 0;
        // SOUNDS.PAK is 20000 bytes; with a 24576-byte disk the two-disk test expects it on disk
        // 2, apart from the small files.
        installset_test::WriteTree(root / "product",
                                   {{"START.BAT", "@ECHO OFF\r\n"},
                                    {"README.TXT", "Read me.\r\n"},
                                    {"LIESMICH.TXT", "Lies mich.\r\n"},
                                    {"DATA/SOUNDS.PAK", std::string(20000, 'S')}});
        installset::MakeOptions options;
        options.source = root / "product";
        options.out = cd;
        options.disk_bytes = disk_bytes;
        options.template_name = "template";
        options.template_text = installset_test::TemplateWithoutPrograms();
        std::ostringstream errors;
        ASSERT_TRUE(installset::MakeInstallSet(options, errors)) << errors.str();
        std::istringstream text(ReadFile(cd / "INSTALL.SET"));
        // Lines are split on LF and a trailing CR is dropped, so each entry holds no line ending;
        // Check adds CRLF back to every line.
        for (std::string line; std::getline(text, line, '\n');) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
    }

    // The number of the first line whose first fields are `fields`.
    unsigned long LineOf(const std::vector<std::string>& fields) const {
        // Returns a 1-based number, the numbering the compiler-form report uses. Fields are
        // compared ignoring case, and quoted names are passed with their quotes, as in
        // "\"START.BAT\"".
        for (size_t i = 0; i < lines.size(); ++i) {
            bool equal = true;
            // Only as many fields as the caller gives are compared, so {"DESTDIR"} matches the
            // DESTDIR line whatever its path.
            for (size_t f = 0; f < fields.size() && equal; ++f) {
                char field[SCRIPT_FIELD_SIZE];
                CopyField(static_cast<int>(f), lines[i].c_str(), field);
                equal = EqualIgnoringCase(field, fields[f].c_str());
            }
            if (equal) {
                return i + 1;
            }
        }
        ADD_FAILURE() << "no line starts with " << fields[0];
        return 0;
    }
    // Marks the replaced line, so "@" in the expected report stands for its number. When a case
    // calls Replace twice, the second call's line is the one marked.
    void Replace(const std::vector<std::string>& fields, const std::string& line) {
        marked = LineOf(fields);
        lines[marked - 1] = line;
    }
    // Sets no mark: the findings after a removal are file-level warnings, which carry no line
    // number.
    void Remove(const std::vector<std::string>& fields) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineOf(fields) - 1));
    }
    // Erases every line that starts with fields[0] and whose second field is exactly fields[1].
    // That comparison is case-sensitive, unlike LineOf. After each erase the scan starts over, and
    // the outer loop ends when a whole pass erases nothing. Starting `before` at 0 makes the first
    // pass run unless the script is empty.
    void RemoveAll(const std::vector<std::string>& fields) {
        for (size_t before = 0; before != lines.size();) {
            before = lines.size();
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].rfind(fields[0], 0) == 0) {
                    char field[SCRIPT_FIELD_SIZE];
                    CopyField(1, lines[i].c_str(), field);
                    if (fields[1] == field) {
                        lines.erase(lines.begin() + static_cast<long>(i));
                        break;
                    }
                }
            }
        }
    }
    // Only the first appended line is marked. In "two refusals", "@" is the DIRECTORY line and
    // "@+1" the FROB line after it.
    void Append(const std::string& line) {
        lines.push_back(line);
        if (marked == 0) {
            marked = lines.size();
        }
    }

    // The report in compiler form, "@" standing for the marked line's number.
    std::string Check() {
        // Every line, the last included, is written back with CRLF.
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        WriteFile(cd / "INSTALL.SET", text);
        installset::CheckReport report = installset::CheckInstallSet(cd);
        // Overriding the script name makes each report line start with "INSTALL.SET" rather than
        // the scratch path.
        report.script = "INSTALL.SET";
        std::ostringstream out;
        installset::WriteCompilerForm(report, out);
        // An empty string means the checker found nothing.
        return out.str();
    }
    // The expected report: "@" is the marked line, "@+1" the one after it.
    std::string Expected(const std::vector<std::string>& expected) const {
        std::string text;
        for (std::string line : expected) {
            // Each pass replaces the leftmost "@". The number put in its place holds no "@", so
            // the loop ends. With `marked` = 57, "@" becomes "57" and "@+1" becomes "58".
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) {
                const bool next = line.compare(at, 3, "@+1") == 0;
                line.replace(at, next ? 3 : 1, std::to_string(marked + (next ? 1 : 0)));
            }
            // Each expected line ends in LF, to match the compiler form. An empty vector yields
            // "", the same as a clean check.
            text += line + "\n";
        }
        return text;
    }

    installset_test::ScratchDir scratch;
    fs::path cd;
    std::vector<std::string> lines;
    // 0 means no line is marked yet.
    unsigned long marked = 0;
};

// One broken script or set of media: `what` labels failures through SCOPED_TRACE, `breaks` edits
// the fixture after Make, and `report` holds the expected lines, "@" included.
struct BrokenCase {
    const char* what;
    std::function<void(InstallSetCheckTest&)> breaks;
    std::vector<std::string> report;
};

using T = InstallSetCheckTest;

// A disk size of 0 lays the product out as one CD, with no DISKn folders.
TEST_F(InstallSetCheckTest, AProductMadeByInstallSetMakeChecksClean) {
    Make("clean", 0);
    EXPECT_EQ(Check(), "");
}

TEST_F(InstallSetCheckTest, EachBrokenScriptGetsItsReportLine) {
    const std::string long_text(80, 'x');
    const BrokenCase cases[] = {
        {"unknown command",
         [](T& t) { t.Append("FROB 1 2"); },
         {"INSTALL.SET:@: error: Unknown command 'FROB' encountered in INSTALL.SET"}},
        {"language outside the table",
         [](T& t) { t.Append(R"(PRODUCTNAME 5 "X")"); },
         {"INSTALL.SET:@: error: Language 5 outside 0 to 3 in line @ of INSTALL.SET"}},
        {"two refusals, both reported",
         [](T& t) {
             t.Append(R"(DIRECTORY "..\UP")");
             t.Append("FROB");
         },
         {"INSTALL.SET:@: error: Unsafe path '..\\UP' in line @ of INSTALL.SET: a name must not "
          "start with a drive or a backslash, nor contain '..'",
          "INSTALL.SET:@+1: error: Unknown command 'FROB' encountered in INSTALL.SET"}},
        {"menu text missing",
         [](T& t) {
             // The removed line is the only MENUTEXT 7 of language 3, so the warning names it
             // without a line number.
             t.Remove({"MENUTEXT", "3", "7"});
         },
         {"INSTALL.SET: warning: language 3 has no MENUTEXT 7 (main menu)"}},
        {"footer missing",
         [](T& t) {
             t.Remove({"MENUDETAIL", "0", "44"});
         },
         {"INSTALL.SET: warning: language 0 has no MENUDETAIL 44 (footer of the read-me viewer)"}},
        {"language menu text missing",
         [](T& t) {
             t.Remove({"MENUTEXT", "0", "49"});
         },
         {"INSTALL.SET: warning: language 0 has no MENUTEXT 49 (language menu)"}},
        {"an offered language without texts",
         [](T& t) {
             // Both kinds of text are removed for language 3, and only then does the "offered
             // without texts" warning appear instead of one warning per missing text.
             t.RemoveAll({"MENUTEXT", "3"});
             t.RemoveAll({"MENUDETAIL", "3"});
         },
         {"INSTALL.SET: warning: language 3 has no texts, yet the language menu offers it"}},
        {"a language never offered",
         [](T& t) { t.Append(R"(MENUTEXT 2 7 "Installer")"); },
         {"INSTALL.SET:@: warning: language 2 is never shown: the language menu offers languages "
          "0 and 3"}},
        {"panel text too long",
         [&](T& t) {
             // `long_text` is 80 'x's, captured by reference; the report gives 80 characters
             // against the 74 the failure message shows.
             t.Replace({"MENUTEXT", "3", "21"}, "MENUTEXT 3 21 \"" + long_text + "\"");
         },
         {"INSTALL.SET:@: warning: MENUTEXT 3 21 has 80 characters; the failure message shows 74"}},
        {"footer without a break",
         [](T& t) {
             t.Replace({"MENUDETAIL", "0", "7"},
                       "MENUDETAIL 0 7 \"" + std::string(100, 'y') + "\"");
         },
         {"INSTALL.SET:@: warning: MENUDETAIL 0 7 does not fit the footer's two rows of 80"}},
        {"file placeholder too short",
         [](T& t) {
             // The second Replace leaves `marked` on MENUTEXT 0 15. Twenty spaces fall short of
             // the 22 the copy message needs for 'DATA\SOUNDS.PAK'.
             t.Replace({"MENUTEXT", "0", "41"}, R"(MENUTEXT 0 41 "Copy")");
             t.Replace({"MENUTEXT", "0", "15"}, "MENUTEXT 0 15 \"" + std::string(20, ' ') + "\"");
         },
         {"INSTALL.SET:@: warning: MENUTEXT 0 15 has room for 20 characters; copying "
          "'DATA\\SOUNDS.PAK' needs 22"}},
        {"destination field too short",
         [](T& t) {
             // 40 spaces against the 72 that a typed path may reach.
             t.Replace({"MENUTEXT", "3", "37"}, "MENUTEXT 3 37 \"" + std::string(40, ' ') + "\"");
         },
         {"INSTALL.SET:@: warning: MENUTEXT 3 37 has room for 40 characters; a typed path of 72 "
          "characters needs 72"}},
        {"file missing on the media",
         [](T& t) { t.Append(R"(FILENAME 1 "GONE.DAT" 5)"); },
         {"INSTALL.SET:@: error: file 'GONE.DAT' is not on disk 1 (looked for TONEBNCH/GONE.DAT)"}},
        {"size that does not match",
         [](T& t) {
             // The script line stays as it was, so it is marked directly. The new content "@ECHO
             // ON\r\nREM\r\n" is 15 bytes, while "@ECHO OFF\r\n" was 11.
             t.marked = t.LineOf({"FILENAME", "1", "\"START.BAT\""});
             WriteFile(t.cd / "TONEBNCH/START.BAT", "@ECHO ON\r\nREM\r\n");
         },
         {"INSTALL.SET:@: error: file 'START.BAT' is 15 bytes on disk 1; the script says 11"}},
        {"file name not 8.3",
         [](T& t) {
             // The file is put on the media, so the only finding left is its name.
             WriteFile(t.cd / "TONEBNCH/LONGFILENAME.TXT", "12345");
             t.Append(R"(FILENAME 1 "LONGFILENAME.TXT" 5)");
         },
         {"INSTALL.SET:@: error: file name 'LONGFILENAME.TXT': 'LONGFILENAME.TXT' is not an 8.3 "
          "name"}},
        {"directory not 8.3",
         [](T& t) { t.Append(R"(DIRECTORY "DATA\TWO.DOTS.X")"); },
         {"INSTALL.SET:@: error: DIRECTORY 'DATA\\TWO.DOTS.X': 'TWO.DOTS.X' is not an 8.3 name"}},
        {"directory without its parent",
         [](T& t) { t.Append(R"(DIRECTORY "DATA\DEEP\ER")"); },
         {"INSTALL.SET:@: error: DIRECTORY 'DATA\\DEEP\\ER' needs its parent 'DATA\\DEEP', which "
          "no "
          "DIRECTORY line creates"}},
        {"directory before its parent",
         [](T& t) {
             // The child is appended first, so "@" is NEW\SUB and "@+1" the parent that comes
             // after it.
             t.Append(R"(DIRECTORY "NEW\SUB")");
             t.Append(R"(DIRECTORY "NEW")");
         },
         {"INSTALL.SET:@: error: DIRECTORY 'NEW\\SUB' comes before its parent 'NEW' (line @+1)"}},
        {"file in a directory never created",
         [](T& t) {
             // The file exists on the media, so only the missing DIRECTORY line is reported.
             WriteFile(t.cd / "TONEBNCH/EXTRA/X.DAT", "abc");
             t.Append(R"(FILENAME 1 "EXTRA\X.DAT" 3)");
         },
         {"INSTALL.SET:@: error: file 'EXTRA\\X.DAT' lies in 'EXTRA', which no DIRECTORY line "
          "creates"}},
        {"disk the installer cannot find",
         [](T& t) { t.Append(R"(FILENAME 120 "X.DAT" 1)"); },
         {"INSTALL.SET:@: error: file 'X.DAT' is on disk 120; the installer finds disks 0 to 99 "
          "only",
          "INSTALL.SET:@: error: disk 120 is not among the media: there is no folder DISK120"}},
        {"destination name too long",
         [](T& t) { t.Replace({"DESTDIR"}, R"(DESTDIR "C:\TOOLONGNAME\")"); },
         {"INSTALL.SET:@: error: DESTDIR 'C:\\TOOLONGNAME\\' is not a drive, a colon, a backslash "
          "and 8.3 names each ended by a backslash"}},
        {"destination without a drive",
         [](T& t) { t.Replace({"DESTDIR"}, R"(DESTDIR "TONEBNCH\")"); },
         {"INSTALL.SET:@: error: DESTDIR 'TONEBNCH\\' is not a drive, a colon, a backslash and 8.3 "
          "names each ended by a backslash"}},
        {"no source folder",
         [](T& t) { t.Remove({"SOURCEDIR"}); },
         {"INSTALL.SET: error: no SOURCEDIR line: the installer has no source path"}},
        {"program not installed",
         [](T& t) { t.Append(R"(RUNPROGRAM "SETUP")"); },
         {"INSTALL.SET:@: warning: RUNPROGRAM 'SETUP' is not among the installed files"}},
        {"program found as DOS finds it", [](T& t) { t.Append(R"(RUNPROGRAM "start")"); }, {}},
        {"read-me file missing for a language",
         [](T& t) {
             // The first READMEFILE line of language 3 is removed; the error carries no line
             // number.
             t.Remove({"READMEFILE", "3"});
         },
         {"INSTALL.SET: error: no READMEFILE for language 3: its read-me item ends the installer"}},
        {"read-me file not on the media",
         [](T& t) {
             t.Replace({"READMEFILE", "0"}, R"(READMEFILE 0 "NOTHERE.TXT")");
         },
         {"INSTALL.SET:@: error: read-me file 'NOTHERE.TXT' of language 0 is not on disk 1 "
          "(looked for TONEBNCH/NOTHERE.TXT)"}},
        {"read-me file outside the source folder",
         [](T& t) {
             // A file at the CD root, named in lowercase through "..", is expected to check
             // without a finding.
             WriteFile(t.cd / "LIESME.TXT", "Lies mich.\r\n");
             t.Replace({"READMEFILE", "3"}, R"(READMEFILE 3 "..\liesme.txt")");
         },
         {}},
        {"read-me line wider than the viewer",
         [](T& t) {
             // Its size field becomes '?', and the expected report then holds no size finding for
             // the rewritten file.
             t.Replace({"FILENAME", "1", "\"LIESMICH.TXT\""}, R"(FILENAME 1 "LIESMICH.TXT" ?)");
             t.marked = t.LineOf({"READMEFILE", "3"});
             WriteFile(t.cd / "TONEBNCH/LIESMICH.TXT",
                       "Zeile\r\n\t" + std::string(73, 'z') + "\r\n");
         },
         {"INSTALL.SET:@: warning: read-me file 'LIESMICH.TXT' of language 3: line 2 is 81 columns "
          "wide; the viewer shows 80"}},
        {"read-me longer than the viewer",
         [](T& t) {
             // As for the German read-me, the size field becomes '?' before the file is rewritten.
             t.Replace({"FILENAME", "1", "\"README.TXT\""}, R"(FILENAME 1 "README.TXT" ?)");
             t.marked = t.LineOf({"READMEFILE", "0"});
             std::string text;
             // 4100 lines, each ended by CRLF, which the report counts as 4101 lines against the
             // viewer's 4096.
             for (int i = 0; i < 4100; ++i) {
                 text += "line\r\n";
             }
             WriteFile(t.cd / "TONEBNCH/README.TXT", text);
         },
         {"INSTALL.SET:@: warning: read-me file 'README.TXT' of language 0 has 4101 lines; the "
          "viewer shows 4096"}},
    };
    // Each case is laid out in its own folder, case1, case2 and so on, so the cases share no
    // media.
    int number = 0;
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.what);
        Make("case" + std::to_string(++number), 0);
        broken.breaks(*this);
        EXPECT_EQ(Check(), Expected(broken.report));
    }
}

// 24576 bytes per disk splits the product over two disks.
TEST_F(InstallSetCheckTest, AProductOnTwoDisksChecksClean) {
    Make("clean", 24576);
    // LineOf records a failure if SOUNDS.PAK is not listed on disk 2, so the split is confirmed
    // before the check.
    ASSERT_NE(LineOf({"FILENAME", "2", "\"DATA\\SOUNDS.PAK\""}), 0u);
    EXPECT_EQ(Check(), "");
}

TEST_F(InstallSetCheckTest, EachBrokenSetOfDisksGetsItsReportLine) {
    const BrokenCase cases[] = {
        {"disk without its tag file",
         [](T& t) {
             // The first FILENAME line on disk 2 is marked, since the finding is about disk 2 and
             // no script line is edited.
             t.marked = t.LineOf({"FILENAME", "2"});
             fs::remove(t.cd / "DISK2/TONEBNCH/DISK2");
         },
         {"INSTALL.SET:@: error: disk 2 has no tag file (looked for DISK2/TONEBNCH/DISK2)"}},
        {"disk with the tag of a lower disk",
         [](T& t) {
             t.marked = t.LineOf({"FILENAME", "2"});
             // Disk 2 now holds DISK1's tag beside its own, and the checker reports that it would
             // be taken for disk 1.
             fs::copy_file(t.cd / "DISK1/TONEBNCH/DISK1", t.cd / "DISK2/TONEBNCH/DISK1");
         },
         {"INSTALL.SET:@: error: disk 2 also carries the tag file 'DISK1' and is taken for disk "
          "1"}},
        {"disk with a file of another disk",
         [](T& t) {
             t.marked = t.LineOf({"FILENAME", "1", "\"START.BAT\""});
             // The copy sits on disk 2, and the warning points at the script line that places
             // START.BAT on disk 1.
             fs::copy_file(t.cd / "DISK1/TONEBNCH/START.BAT", t.cd / "DISK2/TONEBNCH/START.BAT");
         },
         {"INSTALL.SET:@: warning: DISK2 holds 'START.BAT', which the script puts on disk 1"}},
        {"disk missing",
         [](T& t) {
             t.marked = t.LineOf({"FILENAME", "2"});
             fs::remove_all(t.cd / "DISK2");
         },
         {"INSTALL.SET:@: error: disk 2 is not among the media: there is no folder DISK2"}},
        {"disk request placeholder too short",
         [](T& t) {
             // The second Replace leaves `marked` on MENUTEXT 3 52. Its 3 characters of room are
             // short of the 6 that asking for disk 2 needs.
             t.Replace({"MENUTEXT", "3", "53"}, R"(MENUTEXT 3 53 "Disk ")");
             t.Replace({"MENUTEXT", "3", "52"}, R"(MENUTEXT 3 52 "   ")");
         },
         {"INSTALL.SET:@: warning: MENUTEXT 3 52 has room for 3 characters; asking for disk 2 "
          "needs 6"}},
    };
    int number = 0;
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.what);
        // The same disk size as the clean two-disk test, so every case starts from a valid
        // two-disk set.
        Make("case" + std::to_string(++number), 24576);
        broken.breaks(*this);
        EXPECT_EQ(Check(), Expected(broken.report));
    }
}

} // namespace
