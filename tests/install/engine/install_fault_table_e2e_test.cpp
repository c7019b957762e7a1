// Hostile files and scripts, one row each: whatever a row does, the source
// stays as it was, nothing outside the destination is created or changed (a
// snapshot of the whole tree around it is compared), and the screen reports
// failure wherever the run did not install exactly what the script lists.
// Rows that need a mount run as root (as in CI) and skip with a message
// elsewhere.
#include "install_e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The four ways a row may end; RunToTheEnd branches on it: fatal_at_start never reaches the main
// menu, fatal expects the exit right after Enter, and failed and complete first answer prompts,
// then read the end panel.
enum class Outcome {
    fatal_at_start, // a fatal message before the main menu, exit status 255
    fatal,          // a fatal message once the action is chosen, exit status 255
    failed,         // "Installation failed", and the program still usable
    complete,       // "Installation complete", every listed file installed exactly
};

// install presses Enter on the first main-menu entry; readme first moves down two entries.
enum class Action { install, readme };

class FaultTableTest;

// One table row. arrange runs after the base script and README.TXT are written and before the
// first snapshot, so whatever it creates outside PROD counts as the surroundings that must stay
// unchanged. The fields after message have defaults, so short rows stop at message.
struct Row {
    const char* name;
    std::string script; // after the base script
    std::function<void(FaultTableTest&)> arrange;
    Outcome outcome;
    std::string message;                     // shown at the end
    std::vector<std::string> installed = {}; // for complete: the files under \SRC\ and C:\PROD\ .
    Action action = Action::install;
    bool needs_root = false;
    std::function<void(FaultTableTest&)> at_main_menu = nullptr; // before the action
    std::function<void(FaultTableTest&)> check = nullptr;        // after the end
};

// A row by its name in test listings.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Reads the whole file as raw bytes, so a comparison sees every byte, including any CR.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry under `top` except `skip` and what is below it: its kind, and
// for all but directories its size, modification time, link target and, up
// to 1 MiB, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& top, const fs::path& skip) {
    // Keyed by the path relative to `top`, so two snapshots compare entry by entry in a fixed
    // order.
    std::map<std::string, std::string> entries;
    // The iterator does not follow directory links by default, so a link to outside/dir is
    // recorded as a link, and the real outside/dir is walked once, as itself.
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        // When `skip` is a real directory, recursion into it is turned off. When it is a link
        // (DestinationDirectoryIsALink), it is left out, but its target outside/dir is still
        // walked on its own, so writes through the link still show.
        if (path == skip) {
            if (it->is_directory() && !it->is_symlink()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // lstat gives a link's own mode and size, not those of its target.
        struct stat info {};
        lstat(path.c_str(), &info);
        // A directory changes with what is created in it (the destination's
        // parent): its entries tell what matters.
        std::string entry = std::to_string(info.st_mode);
        if (!S_ISDIR(info.st_mode)) {
            // Size plus the modification time down to nanoseconds shows a file that was rewritten
            // even when its bytes come out the same.
            entry += " " + std::to_string(info.st_size) + " " +
                     std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec);
        }
        // The target text is recorded, so a link that was pointed elsewhere shows as changed.
        if (S_ISLNK(info.st_mode)) {
            entry += " -> " + fs::read_symlink(path).string();
        } else if (S_ISREG(info.st_mode) && info.st_size <= (1 << 20)) {
            // Only files up to 1 MiB (1 << 20 = 1048576 bytes) carry their bytes. Larger ones,
            // such as the 5 GiB sparse source, are compared by size and time alone, which keeps
            // the snapshot small.
            entry += " " + ReadBytes(path);
        }
        entries[path.lexically_relative(top).string()] = entry;
    }
    return entries;
}

// Parameterized by Row. It adds a tree outside the destination, an optional tmpfs on C: and the
// `before` snapshot. The using-declarations let row lambdas, which only get a FaultTableTest&,
// call the fixture's helpers.
class FaultTableTest : public InstallE2eTest, public testing::WithParamInterface<Row> {
  public:
    // For the rows' own steps.
    using InstallE2eTest::c_dir;
    using InstallE2eTest::cd_dir;
    using InstallE2eTest::ExistsC;
    using InstallE2eTest::ReadC;
    using InstallE2eTest::ReadHost;
    using InstallE2eTest::WriteCd;
    using InstallE2eTest::WriteScript;

    // The base SetUp runs first because `root` comes from it. The outside tree gives the rows'
    // links real targets whose contents ("mine", "kept") the snapshot would show changed.
    void SetUp() override {
        InstallE2eTest::SetUp();
        outside = root / "outside";
        fs::create_directories(outside / "dir");
        std::ofstream(outside / "file.txt") << "mine";
        std::ofstream(outside / "dir" / "kept.txt") << "kept";
    }
    // The program is ended before C: is unmounted. MNT_DETACH detaches the mount even while
    // something still uses it.
    void TearDown() override {
        term.reset();
        if (mounted) {
            umount2(c_dir.c_str(), MNT_DETACH);
        }
        InstallE2eTest::TearDown();
    }

    // A tmpfs of `size` on C:; false where mounting is not allowed.
    bool MountC(const std::string& size) {
        // Without root it does not even try; the caller then skips the test.
        if (geteuid() != 0) {
            return false;
        }
        std::string options = "size=" + size;
        // mounted records only a successful mount, so TearDown unmounts nothing it did not mount.
        mounted = mount("tmpfs", c_dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted;
    }
    void Link(const fs::path& target, const fs::path& link) {
        // Parents are created, so a link can be placed under a PROD that does not exist yet.
        fs::create_directories(link.parent_path());
        fs::create_symlink(target, link);
    }
    void Fifo(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // A failing ASSERT here returns only from this helper; the test body checks
        // HasFatalFailure after arrange.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    // Rewrites INSTALL.SET with `from` replaced by `to` once.
    void EditScript(const std::string& from, const std::string& to) {
        // Only the first match is replaced. Rows search for text ending in "\r\n", so the base
        // script is written with CRLF line ends there.
        std::string text = ReadHost(cd_dir / "INSTALL.SET");
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteCd("INSTALL.SET", text);
    }

    // Runs the row's action and answers the questions on the way until the
    // run ends in one of the outcomes; true when it ended in `expected`.
    bool RunToTheEnd(const Row& row) {
        // The program may already have exited before the language menu appears, so Escape is
        // pressed only when it still runs and shows the menu.
        if (row.outcome == Outcome::fatal_at_start) {
            // Measuring comes after the language menu.
            term->wait_until([&] { return term->contains("Deutsch"); }, std::chrono::seconds(2));
            if (term->running() && term->contains("Deutsch")) {
                term->press(e2e::Key::Escape);
            }
            return ExitedWith(255, row.message);
        }
        if (!ChooseEnglish()) {
            return false;
        }
        // The snapshot is taken again after the row's own change at the main menu (such as growing
        // A.DAT), so that change is not blamed on the program.
        if (row.at_main_menu) {
            row.at_main_menu(*this);
            before = Snapshot(root, c_dir / "PROD");
        }
        if (row.action == Action::readme) {
            // Two Down presses select the readme entry before Enter.
            term->press(e2e::Key::Down);
            term->press(e2e::Key::Down);
        }
        term->press(e2e::Key::Enter);
        if (row.outcome == Outcome::fatal) {
            return ExitedWith(255, row.message);
        }
        const char* end =
            row.outcome == Outcome::failed ? "Installation failed" : "Installation complete";
        // At most 40 prompts are answered, so a program that keeps asking cannot hold the test
        // forever. Each pass waits for an end text, a prompt or the exit. The space warning is
        // accepted with Enter and the write-error panel is answered with "i". Anything else ends
        // the loop.
        for (int answers = 0; answers < 40; ++answers) {
            term->wait_until([&] {
                return term->contains("Installation failed") ||
                       term->contains("Installation complete") ||
                       term->contains("Continue anyway?") ||
                       term->contains("Cannot write the destination.") || !term->running();
            });
            if (term->contains("Continue anyway?")) {
                term->press(e2e::Key::Enter);
                // Waiting for the warning to go keeps the next pass from answering it twice.
                term->wait_until([&] { return !term->contains("Continue anyway?"); });
            } else if (term->contains("Cannot write the destination.")) {
                if (!Dismiss("Cannot write the destination.", "i")) {
                    return false;
                }
            } else {
                break;
            }
        }
        // For example, a row that expects failure but sees "Installation complete" fails here with
        // the screen dump.
        if (!term->contains(end)) {
            ADD_FAILURE() << "expected \"" << end << "\"\n" << term->dump();
            return false;
        }
        // An empty message (the complete rows pass "") skips this check.
        if (!row.message.empty() && !term->contains(row.message)) {
            ADD_FAILURE() << "expected \"" << row.message << "\"\n" << term->dump();
            return false;
        }
        if (!Dismiss(end)) {
            return false;
        }
        // After a complete run, the program exits by itself with status 0. After a failure, it
        // must return to the main menu and leave cleanly through "Really leave?", which shows it
        // is still usable.
        if (row.outcome == Outcome::complete) {
            return term->wait_exit() == 0;
        }
        if (!Shows("Install now")) {
            return false;
        }
        term->press(e2e::Key::Escape);
        if (!Shows("Really leave?")) {
            return false;
        }
        term->press(e2e::Key::Enter);
        return term->wait_exit() == 0;
    }

    bool ExitedWith(int status, const std::string& message) {
        // wait_exit gives an optional; value_or(-1) prints -1 when no exit status was obtained.
        const auto exit = term->wait_exit();
        if (exit != status || !term->contains(message)) {
            ADD_FAILURE() << "expected exit " << status << " with \"" << message << "\", got "
                          << exit.value_or(-1) << "\n"
                          << term->dump();
            return false;
        }
        return true;
    }

    fs::path outside;
    bool mounted = false;
    // Filled in the test body and taken again in RunToTheEnd when a row acts at the main menu.
    std::map<std::string, std::string> before; // the tree around the destination
};

TEST_P(FaultTableTest, SourceUntouchedNothingOutsideAndFailureShown) {
    const Row& row = GetParam();
    // Rows that need the small disk skip unless the 64 MiB tmpfs could be mounted.
    if (row.needs_root && !MountC("64m")) {
        GTEST_SKIP() << "needs root to mount a small tmpfs as C:";
    }
    // The script and README.TXT are written before arrange, so a row may overwrite them
    // (ScriptWithLfEndingsOnly rewrites the script).
    WriteScript(row.script);
    WriteCd("SRC/README.TXT", "readme line\r\n");
    if (row.arrange) {
        row.arrange(*this);
    }
    // Catches an ASSERT that failed inside a helper called by arrange; running the program then
    // would only add noise.
    if (HasFatalFailure()) {
        return;
    }
    const fs::path destination = c_dir / "PROD";
    // The destination is left out because the run is allowed to change it.
    before = Snapshot(root, destination);
    Start();
    EXPECT_TRUE(RunToTheEnd(row));
    // The OSC title sequence from EscapeSequencesInAName must never reach the raw output; the
    // screen shows it escaped as \x1B instead.
    EXPECT_EQ(term->output().find("\x1b]0;owned"), std::string::npos)
        << "a script's bytes reached the terminal as a control sequence";
    // The program is ended first, so nothing writes while the tree is walked again.
    term.reset();
    const auto after = Snapshot(root, destination);
    // Covers the source under cd_dir and outside/, everything under root but PROD.
    EXPECT_EQ(after, before) << "the source or something outside the destination changed";
    if (row.outcome == Outcome::complete) {
        // Each listed file must match its source byte for byte.
        for (const std::string& name : row.installed) {
            EXPECT_EQ(ReadC("PROD/" + name), ReadHost(cd_dir / "SRC" / name)) << name;
        }
    }
    // No temporary file stays anywhere in the destination.
    if (fs::is_directory(fs::symlink_status(destination))) {
        // symlink_status keeps this walk out of a PROD that is itself a link to outside/dir.
        for (const auto& entry : fs::recursive_directory_iterator(destination)) {
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        }
    }
    if (row.check) {
        row.check(*this);
    }
}

// For failed rows the message is the end text itself, which RunToTheEnd checks anyway.
const char* const failed = "Installation failed";

std::string Sized(size_t bytes) {
    std::string text(bytes, 0);
    for (size_t i = 0; i < bytes; ++i) {
        // i >> 8 shifts the pattern by one every 256 bytes, so it does not repeat with period 256.
        // For example, i = 256 gives 3329, stored as 1 once narrowed to 8 bits, where i = 0 gave
        // 0.
        text[i] = static_cast<char>(i * 13 + (i >> 8));
    }
    return text;
}

// clang-format off
const Row rows[] = {
    {"DestinationIsTheSource", "DESTDIR \"D:\\SRC\\\"\nFILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         // DESTDIR names the source directory itself. The LANGUAGE.TXT placed there is part of the
         // snapshot, so a run writing its own there would show as a change.
         t.WriteCd("SRC/A.DAT", Sized(100000));
         t.WriteCd("SRC/LANGUAGE.TXT", "7");
     },
     Outcome::failed, failed},
    {"DestinationFileHardLinkedToItsSource", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", Sized(1000));
         fs::create_directories(t.c_dir / "PROD");
         // Both names share one file, so writing PROD/A.DAT in place would also rewrite the
         // source. The check and the snapshot both require Sized(1000) to survive.
         fs::create_hard_link(t.cd_dir / "SRC/A.DAT", t.c_dir / "PROD/A.DAT");
     },
     Outcome::failed, failed,
     {}, Action::install, false, nullptr,
     [](FaultTableTest& t) { EXPECT_EQ(t.ReadC("PROD/A.DAT"), Sized(1000)); }},
    {"SourceOfFiveGibibytesOnASmallDisk", "FILENAME 1 \"HUGE.BIN\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/HUGE.BIN", "");
         // A sparse file of 5ull << 30 = 5368709120 bytes against the 64 MiB tmpfs. The check
         // requires that no HUGE.BIN is left under its final name.
         fs::resize_file(t.cd_dir / "SRC/HUGE.BIN", 5ull << 30);
     },
     Outcome::failed, failed, {}, Action::install, true, nullptr,
     [](FaultTableTest& t) { EXPECT_FALSE(t.ExistsC("PROD/HUGE.BIN")); }},
    {"LinkForADirectoryInTheDestination",
     "DIRECTORY \"SUB\"\nFILENAME 1 \"A.DAT\" ?\nFILENAME 1 \"SUB\\B.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", "a");
         t.WriteCd("SRC/SUB/B.DAT", "b");
         // Link also creates PROD. Writing SUB\B.DAT through this link would add B.DAT to
         // outside/dir, which the snapshot catches.
         t.Link(t.outside / "dir", t.c_dir / "PROD/SUB");
     },
     Outcome::failed, failed},
    {"LinkForAFileInTheDestination", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", "a");
         // Writing through the link would replace "mine" in outside/file.txt.
         t.Link(t.outside / "file.txt", t.c_dir / "PROD/A.DAT");
     },
     Outcome::failed, failed},
    {"DanglingLinkInTheDestination", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", "a");
         // Following the link would create outside/none.txt.
         t.Link(t.outside / "none.txt", t.c_dir / "PROD/A.DAT");
     },
     Outcome::failed, failed},
    {"DestinationDirectoryIsALink", "DIRECTORY \"SUB\"\nFILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", "a");
         // PROD itself points to outside/dir; SUB or A.DAT created through it would appear there.
         t.Link(t.outside / "dir", t.c_dir / "PROD");
     },
     Outcome::failed, failed},
    // The earlier markers go before the copy: the link is removed, never
    // followed, and the run installs what it lists.
    {"LanguageTxtIsALink", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", "a");
         t.Link(t.outside / "file.txt", t.c_dir / "PROD/LANGUAGE.TXT");
     },
     Outcome::complete, "", {"A.DAT"}, Action::install, false, nullptr,
     [](FaultTableTest& t) {
         EXPECT_FALSE(fs::is_symlink(t.c_dir / "PROD/LANGUAGE.TXT"));
         // The link is replaced by a regular file holding "0", and outside/file.txt keeps "mine".
         EXPECT_EQ(t.ReadC("PROD/LANGUAGE.TXT"), "0");
     }},
    {"SourceLinkLeavingTheCd", "FILENAME 1 \"A.DAT\" 4\n",
     [](FaultTableTest& t) { t.Link(t.outside / "file.txt", t.cd_dir / "SRC/A.DAT"); },
     Outcome::failed, failed, {}, Action::install, false, nullptr,
     [](FaultTableTest& t) { EXPECT_FALSE(t.ExistsC("PROD/A.DAT")); }},
    {"MeasuredSourceLinkLeavingTheCd", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) { t.Link("../../outside/file.txt", t.cd_dir / "SRC/A.DAT"); },
     Outcome::fatal_at_start, "ERROR : Could not locate file 'D:\\SRC\\A.DAT'."},
    {"FifoAsAMeasuredFile", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) { t.Fifo(t.cd_dir / "SRC/A.DAT"); },
     Outcome::fatal_at_start, "ERROR : Could not locate file 'D:\\SRC\\A.DAT'."},
    {"FifoAsAFileOfGivenSize", "FILENAME 1 \"A.DAT\" 0\n",
     [](FaultTableTest& t) { t.Fifo(t.cd_dir / "SRC/A.DAT"); }, Outcome::failed, failed},
    {"FifoAsTheReadme", "READMEFILE 0 \"PIPE.TXT\"\n",
     [](FaultTableTest& t) { t.Fifo(t.cd_dir / "SRC/PIPE.TXT"); }, Outcome::fatal,
     "ERROR : Couldn't open D:\\SRC\\PIPE.TXT", {}, Action::readme},
    {"ScriptWithLfEndingsOnly", "",
     [](FaultTableTest& t) {
         // The row's own script is empty; the whole script is written again here with "\n" line
         // ends only. B.DAT's given size of 2 matches "bb".
         t.WriteScript("FILENAME 1 \"A.DAT\" ?\nFILENAME 1 \"B.DAT\" 2\n", "\n");
         t.WriteCd("SRC/A.DAT", "a");
         t.WriteCd("SRC/B.DAT", "bb");
     },
     Outcome::complete, "", {"A.DAT", "B.DAT"}},
    {"OneLfOnlyFilenameLine", "FILENAME 1 \"A.DAT\" 1\nFILENAME 1 \"B.DAT\" 2\n",
     [](FaultTableTest& t) {
         // Only the A.DAT line loses its CR; its given size of 1 matches "a".
         t.EditScript("\"A.DAT\" 1\r\n", "\"A.DAT\" 1\n");
         t.WriteCd("SRC/A.DAT", "a");
         t.WriteCd("SRC/B.DAT", "bb");
     },
     Outcome::complete, "", {"A.DAT", "B.DAT"}},
    {"FailedRunAfterAnEarlierInstall", "FILENAME 1 \"A.DAT\" ?\nFILENAME 1 \"B.DAT\" 3\n",
     [](FaultTableTest& t) {
         t.WriteCd("SRC/A.DAT", Sized(200000));
         // A.DAT copies, then B.DAT fails. PROD already holds an earlier B.DAT and both markers,
         // each containing "old".
         fs::create_directories(t.cd_dir / "SRC/B.DAT"); // not a file: cannot be read
         fs::create_directories(t.c_dir / "PROD");
         for (const char* name : {"B.DAT", "CD_DRIVE.TXT", "LANGUAGE.TXT"}) {
             std::ofstream(t.c_dir / "PROD" / name) << "old";
         }
     },
     Outcome::failed, failed, {}, Action::install, false, nullptr,
     [](FaultTableTest& t) {
         EXPECT_EQ(t.ReadC("PROD/A.DAT"), Sized(200000));
         EXPECT_EQ(t.ReadC("PROD/B.DAT"), "old") << "the earlier file stays whole";
         // After the failed run, the earlier markers are gone, while the earlier B.DAT is kept
         // whole.
         EXPECT_FALSE(t.ExistsC("PROD/CD_DRIVE.TXT"));
         EXPECT_FALSE(t.ExistsC("PROD/LANGUAGE.TXT"));
     }},
    {"FileGrownAfterItWasMeasured", "FILENAME 1 \"A.DAT\" ?\n",
     [](FaultTableTest& t) { t.WriteCd("SRC/A.DAT", "abc"); }, Outcome::fatal,
     "'D:\\SRC\\A.DAT': 3 bytes expected, 5 found", {}, Action::install, false,
     [](FaultTableTest& t) { t.WriteCd("SRC/A.DAT", "abcde"); },
     [](FaultTableTest& t) { EXPECT_FALSE(t.ExistsC("PROD/A.DAT")); }},
    {"SizePastThirtyTwoBits", "FILENAME 1 \"A.DAT\" 4294967297\n",
     [](FaultTableTest& t) { t.WriteCd("SRC/A.DAT", "a"); }, Outcome::fatal_at_start,
     "ERROR : Number '4294967297' too large in line"},
    {"TextIndexPastThirtyTwoBits", "MENUTEXT 0 4294967299 \"x\"\n", nullptr,
     Outcome::fatal_at_start, "ERROR : Number '4294967299' too large in line"},
    {"EscapeSequencesInAName", "FILENAME 1 \"\x1b]0;owned\x07\x1b[2J\\..\\X\" ?\n", nullptr,
     Outcome::fatal_at_start, "Unsafe path '\\x1B]0;owned\\x07\\x1B[2J\\..\\X'"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, FaultTableTest, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) {
                             // The row name becomes the test's suffix, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A signal in the middle of a copy: the temporary file goes with the
// program, and nothing under the final name is left half written.
TEST_F(InstallE2eTest, ASignalMidCopyLeavesNeitherATemporaryFileNorAPartOfTheFile) {
    WriteScript("FILENAME 1 \"BIG.BIN\" ?\n");
    WriteCd("SRC/BIG.BIN", "");
    // A sparse 2 GiB (2ull << 30) source keeps the copy running long enough to be caught midway.
    fs::resize_file(cd_dir / "SRC/BIG.BIN", 2ull << 30);
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    // Depending on free space, the space warning may come first; Enter accepts it.
    term->wait_until(
        [&] { return term->contains("Copying 'BIG.BIN'") || term->contains("Continue anyway?"); });
    if (term->contains("Continue anyway?")) {
        term->press(e2e::Key::Enter);
    }
    ASSERT_TRUE(Shows("Copying 'BIG.BIN'"));
    // SIGSTOP freezes the program, so the tree is read while the copy is still open.
    term->signal(SIGSTOP);
    std::vector<std::string> during = Tree(c_dir);
    // Two entries are expected: PROD and, second, the temporary file. Fewer means the copy had
    // already finished.
    ASSERT_EQ(during.size(), 2u) << "the copy of 2 GiB had already ended";
    EXPECT_EQ(fs::path(during[1]).extension(), ".part") << during[1];
    // SIGTERM stays pending while the program is stopped and is delivered once SIGCONT resumes it.
    // The expected status 128 + SIGTERM is 143 on Linux.
    term->signal(SIGTERM);
    term->signal(SIGCONT);
    EXPECT_EQ(term->wait_exit(), 128 + SIGTERM);
    // Only the empty PROD remains: no .part file and no partial BIG.BIN.
    EXPECT_EQ(Tree(c_dir), std::vector<std::string>{"PROD"});
}

} // namespace
