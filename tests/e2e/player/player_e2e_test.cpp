// tonebench in a pseudo-terminal, with the null audio output: the card menu,
// start-up failures, the grid and its marks, moving and playing with keys and
// the mouse, streaming, pitch and pan, and the way out.
#include "harness.h"
#include "sample_bytes.h"
#include "temp_dir.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The six card lines exactly as the menu prints them on rows 3 to 8, which the menu test compares
// one row at a time.
const char* const menu_lines[6] = {
    "1. Soundblaster",
    "2. Soundblaster AWE32",
    "3. Gravis Ultrasound / Max",
    "4. Roland Sound Canvas (SCC1) / Soundblaster",
    "5. Roland LAPC-1 / Soundblaster",
    "6. General MIDI / Soundblaster",
};
// Row 0 of the menu. The menu test expects two blanks after it to reach column 80, so the text is
// 78 characters long.
const char* const title =
    "SAMPLE + MUSIC PLAYER   Select the Driver you wish to audition and press Enter";
// Row 0 of the grid screen. help_line2 below is row 1, and choose_first_card waits for it to know
// the grid is up.
const char* const help_line = "Keyboard space = play, cr = stop, Mouse left = play, right = stop,";
const char* const help_line2 = "+ = pan right, - = pan left";

// One driver call as the probe logs it.
struct Logged {
    // Filled in this order from "fn %d al %d bx %d cl %d ch %d cx %d -> %d", so result is the
    // number after the arrow.
    int function, al, bx, cl, ch, cx, result;
};

// A directory of the six driver files and whatever a test adds.
class PlayerDir {
  public:
    PlayerDir() {
        // A fresh directory for each PlayerDir, so tests never see one another's samples or logs.
        path_ = test_helpers::make_temp_dir("player_e2e_").string();
        // Copies every entry of CARDS_DIR by file name alone. Tests then remove or overwrite
        // single driver files to make start-up fail.
        for (const auto& card : fs::directory_iterator(CARDS_DIR)) {
            fs::copy_file(card.path(), path_ + "/" + card.path().filename().string());
        }
    }
    // Removes the whole tree, including the log and any samples a test wrote.
    ~PlayerDir() { fs::remove_all(path_); }
    // Copying is deleted so that exactly one object owns the directory and removes it once.
    PlayerDir(const PlayerDir&) = delete;
    PlayerDir& operator=(const PlayerDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Kept inside the directory, so it is removed with everything else. launch passes it to the
    // program as PLAYER_PROBE_LOG.
    std::string log() const { return path_ + "/driver.log"; }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Opened in binary mode so the bytes are written untranslated; an existing file of that
        // name is truncated.
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // A sample: header (data from 22 on) and `size` bytes in all.
    void sample(const std::string& name, size_t size, uint32_t loop_start = 0) const {
        // The data is a ramp: byte i holds 96 + (i / 32) % 64, so the value rises by one every 32
        // bytes within 96..159. For example, i = 31 gives 96, i = 32 gives 97, and i = 2048 gives
        // 96 again, because 2048 / 32 = 64 and 64 % 64 = 0.
        write(name, test_helpers::sample_file_bytes(size, loop_start, [](size_t i) {
                  return static_cast<uint8_t>(96 + (i / 32) % 64);
              }));
    }

    e2e::Launch launch(const char* program) const {
        e2e::Launch launch;
        launch.program = program;
        // The program runs in the directory, so it finds its drivers and samples by relative name.
        launch.cwd = path_;
        // SDL's dummy audio driver lets the program run with no sound device. The log variable
        // only matters to the probe build.
        launch.env = {{"SDL_AUDIODRIVER", "dummy"}, {"PLAYER_PROBE_LOG", log()}};
        return launch;
    }

    std::vector<std::string> log_lines() const {
        // If the program has not written the log yet, the stream fails and the result is empty.
        // That lets wait_until poll before any call is recorded.
        std::ifstream in(log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The driver calls the probe recorded, in order.
    std::vector<Logged> calls() const {
        std::vector<Logged> found;
        for (const std::string& line : log_lines()) {
            Logged call{};
            // Only lines with all seven fields count. The probe's closing "screen" and "polls"
            // lines are skipped.
            if (sscanf(line.c_str(), "fn %d al %d bx %d cl %d ch %d cx %d -> %d", &call.function,
                       &call.al, &call.bx, &call.cl, &call.ch, &call.cx, &call.result) == 7) {
                found.push_back(call);
            }
        }
        return found;
    }
    // Just the function numbers, in log order. Tests index from the back to check the last calls
    // the program made.
    std::vector<int> functions() const {
        std::vector<int> found;
        for (const Logged& call : calls()) {
            found.push_back(call.function);
        }
        return found;
    }
    bool logged(const std::string& text) const {
        for (const std::string& line : log_lines()) {
            // A plain substring test. Callers end patterns with a space, as in "fn 19 ", so that
            // "fn 190" cannot match.
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    std::string path_;
};

bool has_open(int pid, const std::string& path) {
    // With the error_code overload, a process that is gone or a descriptor directory that cannot
    // be read gives an empty range, and the function returns false instead of throwing.
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor closed during the scan yields an empty path, which never equals path.
        std::error_code ignored;
        // The comparison is exact, so path must be spelt the way the kernel reports the link
        // target.
        if (fs::read_symlink(fd.path(), ignored) == path) {
            return true;
        }
    }
    return false;
}

// The file highlight covers the 12 cells of slot `slot` on screen row `row`
// (the mouse cell, where it lies inside, shows plain).
bool highlight_at(const e2e::Terminal& term, int slot, int row, int mouse_column = -1,
                  int mouse_row = -1) {
    // Slots are 16 columns apart, and the highlight covers the first 12 columns of a slot. For
    // slot 2 that is columns 32 to 43.
    for (int w = slot * 16; w < slot * 16 + 12; w++) {
        // A cell holding the mouse cell is expected in the plain attribute 7 rather than 0x70.
        const int expected = w == mouse_column && row == mouse_row ? 7 : 0x70;
        if (term.cell(w, row).attribute() != expected) {
            return false;
        }
    }
    // Column 12 of the slot must be plain, so a highlight wider than 12 cells fails. For slot 1
    // that is column 28.
    return term.cell(slot * 16 + 12, row).attribute() == 7;
}

// The mouse cell alone is inverted at (column, row), off the highlight.
bool mouse_cell_at(const e2e::Terminal& term, int column, int row) {
    // Requires plain cells on both sides, so only a single inverted cell passes.
    return term.cell(column, row).attribute() == 0x70 &&
           term.cell(column + 1, row).attribute() == 7 &&
           term.cell(column - 1, row).attribute() == 7;
}

// Starts the program, picks the Sound Blaster and waits for the grid with
// both marks on its first cell.
void choose_first_card(e2e::Terminal& term) {
    // On failure, the assertion returns from this helper with a fatal failure recorded.
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    term.send("1\r");
    ASSERT_TRUE(term.wait_until([&] {
        // Both marks start on column 0 of row 2 before the terminal has reported any pointer
        // position.
        return term.row_text(1) == help_line2 && highlight_at(term, 0, 2, 0, 2);
    })) << term.dump();
}

TEST(PlayerE2e, TheCardMenuShowsItsExactLines) {
    PlayerDir dir;
    e2e::Terminal term(dir.launch(E2E_TONEBENCH));
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    EXPECT_EQ(term.row_text(0), title);
    // The title bar fills all 80 columns, with blanks after the text.
    EXPECT_EQ(term.text(0, 0, 80), std::string(title) + "  ") << "padded to 80 columns";
    // Checking the attribute at columns 0 and 79 shows the bar's colour spans the whole row.
    EXPECT_EQ(term.cell(0, 0).attribute(), 0x60);
    EXPECT_EQ(term.cell(79, 0).attribute(), 0x60);
    EXPECT_EQ(term.row_text(1), "");
    EXPECT_EQ(term.row_text(2), "");
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(term.row_text(3 + i), menu_lines[i]);
    }
    EXPECT_EQ(term.row_text(9), "");
    EXPECT_EQ(term.row_text(10), "");
    // "Select 1 - 6 :" is 14 characters. The prompt row must hold two blanks after it.
    EXPECT_EQ(term.text(0, 11, 16), "Select 1 - 6 :  ");
    // The pair is (column, row): the cursor waits one blank past the colon.
    EXPECT_EQ(term.cursor(), std::make_pair(15, 11));

    term.send("1\r");
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 0, 2, 0, 2); })) << term.dump();
    // Esc leaves the grid with status 0, and restored() checks that the terminal was handed back.
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.restored());
}

TEST(PlayerE2e, ANumberOutsideOneToSixEndsWithCantLoadSoundDriver) {
    // Just below and just above the range, a word, a negative number, and a number too large for
    // an int. Each must end with status 1.
    for (const char* typed : {"0", "7", "word", "-3", "99999999999999999999"}) {
        PlayerDir dir;
        e2e::Terminal term(dir.launch(E2E_TONEBENCH));
        ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << typed << term.dump();
        term.send(std::string(typed) + "\r");
        EXPECT_EQ(term.wait_exit(), 1) << typed << term.dump();
        EXPECT_TRUE(term.restored()) << typed;
        // The rows holding the message are counted, so the message must appear exactly once, not
        // on repeated lines.
        int shown = 0;
        for (int row = 0; row < term.rows(); row++) {
            if (term.row_text(row).find("Can't load sound driver") != std::string::npos) {
                shown++;
            }
        }
        EXPECT_EQ(shown, 1) << typed << term.dump();
    }
}

TEST(PlayerE2e, ADriverFileThatCannotBeUsedPrintsItsOwnMessage) {
    const struct {
        const char* name;
        // The table needs this marker because the first case removes the driver file and writes
        // none.
        size_t size; // 0: no file at all
        const char* message;
    } cases[] = {
        {"missing", 0, "Can't load sound driver"},
        {"65536 bytes", 65536, "Driver file too large"},
    };
    for (const auto& c : cases) {
        PlayerDir dir;
        // Removes the copied driver if it is present. fs::remove returns false and does nothing
        // when the file is absent.
        fs::remove(dir.file("sbl0.bin"));
        if (c.size != 0) {
            // Exactly 65536 bytes, all 0x90, under the upper-case name. The expected message is
            // "Driver file too large".
            dir.write("SBL0.BIN", std::vector<uint8_t>(c.size, 0x90));
        }
        e2e::Terminal term(dir.launch(E2E_TONEBENCH));
        ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << c.name << term.dump();
        term.send("1\r");
        EXPECT_EQ(term.wait_exit(), 1) << c.name << term.dump();
        EXPECT_TRUE(term.contains(c.message)) << c.name << term.dump();
        EXPECT_TRUE(term.restored()) << c.name;
    }
}

TEST(PlayerE2e, TheGridListsSamplesThenTheCardsTunesWithBothMarks) {
    PlayerDir dir;
    // Given out of order and in mixed case. The expected rows list them sorted and in upper case.
    for (const char* name : {"s7.u8", "S1.U8", "S3.U8", "S2.U8", "S6.U8", "S5.U8", "S4.U8"}) {
        dir.sample(name, 1000);
    }
    // AWX.SND and NOTE.TXT, and below them the directory DIR.U8, do not appear in the expected
    // rows, so only the card's own tunes and regular sample files are listed.
    for (const char* name : {"SBC.SND", "SBA.SND", "sbb.snd", "AWX.SND", "NOTE.TXT"}) {
        dir.write(name, {0});
    }
    fs::create_directory(dir.file("DIR.U8"));
    e2e::Terminal term(dir.launch(E2E_TONEBENCH));
    choose_first_card(term);
    EXPECT_EQ(term.row_text(0), help_line);
    EXPECT_EQ(term.row_text(1), help_line2);
    EXPECT_EQ(term.cell(79, 0).attribute(), 0x60);
    EXPECT_EQ(term.cell(79, 1).attribute(), 0x60);
    // Samples come first, then tunes, five names per line, each in a 16-column slot.
    const std::string line0 =
        "S1.U8           S2.U8           S3.U8           S4.U8           S5.U8";
    const std::string line1 =
        "S6.U8           S7.U8           SBA.SND         SBB.SND         SBC.SND";
    ASSERT_TRUE(term.wait_until([&] {
        return term.row_text(2) == line0 && term.row_text(3) == line1;
    })) << term.dump();
    // The ten entries fill exactly two lines, so row 4 stays empty.
    EXPECT_EQ(term.row_text(4), "");
    EXPECT_TRUE(highlight_at(term, 0, 2, 0, 2))
        << "the mouse cell sits on the highlight's first cell";
    // Column 0 of row 2 is plain because the mouse cell sits on the highlight. Columns 16 of row 2
    // and 0 of row 3 are plain because they lie outside it.
    EXPECT_EQ(term.cell(0, 2).attribute(), 7);
    EXPECT_EQ(term.cell(16, 2).attribute(), 7);
    EXPECT_EQ(term.cell(0, 3).attribute(), 7);
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST(PlayerE2e, ArrowsAndAClickMoveTheHighlightAndPlay) {
    PlayerDir dir;
    // Eight names give A to E on row 2 and F to H on row 3.
    for (const char* name : {"A.U8", "B.U8", "C.U8", "D.U8", "E.U8", "F.U8", "G.U8", "H.U8"}) {
        dir.sample(name, 20000);
    }
    e2e::Terminal term(dir.launch(E2E_PLAYER_PROBE));
    choose_first_card(term);
    // Right moves from slot 0 to slot 1 on the same line, to B.U8.
    term.press(e2e::Key::Right);
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 1, 2); })) << term.dump();
    EXPECT_EQ(term.cell(0, 2).attribute(), 0x70) << "the mouse cell stays behind";
    // Down keeps the slot and moves to the next line, to G.U8 at slot 1 of row 3.
    term.press(e2e::Key::Down);
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 1, 3); })) << term.dump();
    // From slot 1 of row 3, the first Left reaches F.U8 at slot 0. The second wraps to the last
    // slot of the line above, E.U8 at slot 4 of row 2.
    term.press(e2e::Key::Left);
    term.press(e2e::Key::Left);
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 4, 2); })) << term.dump();
    // Up on the first line leaves the highlight where it is, so the space that follows plays E.U8.
    term.press(e2e::Key::Up);
    term.send(" ");
    // Function 19 in the log is the call made when a sample plays.
    ASSERT_TRUE(term.wait_until([&] { return dir.logged("fn 19 "); })) << "E.U8 plays";

    // The mouse cell goes where the terminal's pointer is, from its first
    // report on, and follows it.
    ASSERT_TRUE(term.mouse_reporting());
    // Positions are (column, row) in cells. The mouse cell must move on the first report, even far
    // from the highlight.
    term.mouse_move(40, 12);
    ASSERT_TRUE(term.wait_until([&] { return mouse_cell_at(term, 40, 12); })) << term.dump();
    term.mouse_move(41, 13);
    ASSERT_TRUE(term.wait_until([&] { return mouse_cell_at(term, 41, 13); })) << term.dump();
    // Onto the letters of "G.U8", slot 1 of line 1 (screen row 3), then a
    // click there.
    term.mouse_move(17, 3);
    ASSERT_TRUE(term.wait_until([&] { return mouse_cell_at(term, 17, 3); })) << term.dump();
    // Column 17 lies in slot 1 (columns 16 to 27) of row 3, which holds G.U8.
    term.click(e2e::Button::Left, 17, 3);
    // The click moves the highlight there. The mouse cell inside it shows plain at column 17.
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 1, 3, 17, 3); })) << term.dump();
    ASSERT_TRUE(term.wait_until([&] {
        int plays = 0;
        // Every function-19 call is counted. The second one is G.U8, after E.U8 earlier.
        for (int function : dir.functions()) {
            plays += function == 19;
        }
        return plays == 2;
    })) << "G.U8 plays";
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST(PlayerE2e, SpaceStreamsASampleOf70000BytesToItsEnd) {
    PlayerDir dir;
    // 70000 bytes, which the program streams from disk.
    dir.sample("LONG.U8", 70000);
    e2e::Terminal term(dir.launch(E2E_PLAYER_PROBE));
    choose_first_card(term);
    // The pid is needed for the /proc checks on open files.
    const int pid = term.pid();
    ASSERT_GT(pid, 0);
    term.send(" ");
    ASSERT_TRUE(term.wait_until([&] { return dir.logged("fn 19 "); })) << term.dump();
    // Checked right after the play call: while the sample plays, the process holds the file open.
    EXPECT_TRUE(has_open(pid, dir.file("LONG.U8"))) << "streaming from disk";
    // The test does nothing now: the idle loop feeds the spooler to the end,
    // about 3.2 seconds of sound.
    ASSERT_TRUE(term.wait_until([&] { return !has_open(pid, dir.file("LONG.U8")); },
                                std::chrono::seconds(15)))
        << "the file is closed at the end";
    const std::vector<int> functions = dir.functions();
    ASSERT_GE(functions.size(), 2u);
    // The last two calls are the play and then function 20.
    EXPECT_EQ(functions[functions.size() - 2], 19);
    EXPECT_EQ(functions.back(), 20) << "the channel is stopped when the driver reaches the end";
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
    // The polls line is appended by the probe only after the program ends, so it is checked after
    // wait_exit.
    EXPECT_TRUE(dir.logged("polls ")) << "the spooler was polled";
}

TEST(PlayerE2e, PitchAndPanKeysReachTheDriver) {
    PlayerDir dir;
    dir.sample("LOOP.U8", 20000, 22);
    e2e::Terminal term(dir.launch(E2E_PLAYER_PROBE));
    choose_first_card(term);
    // The space plays the sample. '1' and '9' each produce a function-21 call; '+' and '+' and '-'
    // each produce a function-24 call.
    term.send(" 19++-");
    struct Expected {
        int function;
        int value; // CX for the pitch, CL for the pan
    };
    // The CX values for the two pitch keys, then the CL values for the pans. Each '+' raises CL by
    // 10 and '-' lowers it by 10: 74, then 84, then 74 again.
    const Expected expected[] = {{21, 524}, {21, 131}, {24, 74}, {24, 84}, {24, 74}};
    auto after_play = [&] {
        std::vector<Logged> calls = dir.calls();
        // Drops the calls made before the first play, such as start-up calls, so calls[0] is
        // always the play.
        while (!calls.empty() && calls.front().function != 19) {
            calls.erase(calls.begin());
        }
        return calls;
    };
    // At least the play plus the five calls the typed keys produce.
    ASSERT_TRUE(term.wait_until([&] { return after_play().size() >= 6; })) << term.dump();
    const std::vector<Logged> calls = after_play();
    EXPECT_EQ(calls[0].result, 0) << "the sample plays";
    for (size_t i = 0; i < 5; i++) {
        const Logged& call = calls[i + 1];
        EXPECT_EQ(call.function, expected[i].function) << "call " << i;
        EXPECT_EQ(call.al, 0) << "channel, call " << i;
        EXPECT_EQ(call.function == 21 ? call.cx : call.cl, expected[i].value) << "call " << i;
        if (call.function == 21) {
            // Every pitch call carries 22050 in BX.
            EXPECT_EQ(call.bx, 22050);
        }
        EXPECT_EQ(call.result, 0) << "the card takes it, call " << i;
    }
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST(PlayerE2e, EscStopsEverythingRemovesTheDriverAndClearsTheScreen) {
    PlayerDir dir;
    // A looping sample, so it is still playing when Esc is pressed.
    dir.sample("LOOP.U8", 20000, 22);
    e2e::Terminal term(dir.launch(E2E_PLAYER_PROBE));
    choose_first_card(term);
    term.send(" ");
    ASSERT_TRUE(term.wait_until([&] { return dir.logged("fn 19 "); })) << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.restored());
    EXPECT_FALSE(term.alternate_screen());
    const std::vector<int> functions = dir.functions();
    ASSERT_GE(functions.size(), 3u);
    // The last three calls are the play, then function 20 for the looping sample, then function 1.
    EXPECT_EQ(functions[functions.size() - 3], 19);
    EXPECT_EQ(functions[functions.size() - 2], 20) << "the looping sample is stopped";
    EXPECT_EQ(functions.back(), 1) << "the card is shut down";
    // "screen 0" is the probe's count of cells that are not a blank in attribute 7 after the
    // program ended.
    EXPECT_TRUE(dir.logged("screen 0")) << "every cell a blank in attribute 7";
}

} // namespace

namespace {

// The README's first command: the installer on the demo CD installs the
// product, and its launch starts the installed player.
TEST(PlayerE2e, TheDemoCdInstallsThePlayerAndStartsIt) {
    // An empty host directory handed to the installer as DOS_DRIVE_C, with the CD itself as
    // DOS_DRIVE_D.
    const std::string c_drive = test_helpers::make_temp_dir("player_demo_c_").string();
    e2e::Launch launch;
    launch.program = DEMO_CD "/install";
    launch.cwd = DEMO_CD;
    launch.env = {{"SDL_AUDIODRIVER", "dummy"}, {"DOS_DRIVE_C", c_drive}, {"DOS_DRIVE_D", DEMO_CD}};
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("English")) << term.dump();
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Leave the installer")) << term.dump();
    term.press(e2e::Key::Enter);
    // Installation is allowed up to 60 seconds, much longer than the default wait.
    ASSERT_TRUE(term.wait_for_text("Installation complete", std::chrono::seconds(60)))
        << term.dump();
    term.press(e2e::Key::Enter);

    // After the last Enter, the installed player shows its card menu.
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    term.send("1\r");
    ASSERT_TRUE(term.wait_until([&] {
        // The installed copy lists the CD's five samples, then SBDEMO.SND alone on the second
        // line.
        return term.row_text(2) ==
                   "ARPEGGIO.U8     CHORD.U8        DRUM.U8         ORGAN.U8        TONE.U8" &&
               term.row_text(3) == "SBDEMO.SND" && highlight_at(term, 0, 2, 0, 2);
    })) << term.dump();
    // Plays the first sample. Right and a second space then play the next one. This runs the plain
    // program, not the probe, so no driver log is checked.
    term.send(" ");
    term.press(e2e::Key::Right);
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 1, 2); })) << term.dump();
    term.send(" ");
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    EXPECT_TRUE(term.restored());
    // The installer puts the player, the Sound Blaster driver and the samples in TONEBNCH on the C
    // directory.
    const fs::path installed = fs::path(c_drive) / "TONEBNCH";
    EXPECT_TRUE(fs::exists(installed / "TONEBNCH"));
    EXPECT_TRUE(fs::exists(installed / "SBL0.BIN"));
    EXPECT_TRUE(fs::exists(installed / "ARPEGGIO.U8"));
    fs::remove_all(c_drive);
}

} // namespace

namespace {

// A terminal that reports no mouse ("ansi" has no mouse capability): the
// keyboard alone moves the highlight and plays.
TEST(PlayerE2e, WithoutMouseReportingTheGridIsUsedFromTheKeyboard) {
    PlayerDir dir;
    dir.sample("A.U8", 1000);
    // Slot 0 holds the sample and slot 1 the card's tune.
    dir.write("SBSONG.SND", {0});
    e2e::Launch launch = dir.launch(E2E_PLAYER_PROBE);
    // With the "ansi" TERM, the terminal must report no mouse.
    launch.term = "ansi";
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    term.send("1\r");
    ASSERT_TRUE(term.wait_for_text("SBSONG.SND")) << term.dump();
    EXPECT_FALSE(term.mouse_reporting());
    term.press(e2e::Key::Right);
    term.send(" ");
    // Right then space selects slot 1. The tune start is logged as function 4 with AL 1.
    ASSERT_TRUE(term.wait_until([&] { return dir.logged("fn 4 al 1 "); }))
        << "the tune in slot 1 starts" << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.restored());
}

} // namespace

namespace {

// `tonebench | cat`: standard output is a pipe while the keys are typed at
// the terminal. The screen and the keys use the controlling terminal.
TEST(PlayerE2e, WithStandardOutputPipedTheScreenUsesTheControllingTerminal) {
    PlayerDir dir;
    dir.sample("A.U8", 1000);
    e2e::Launch launch = dir.launch("/bin/sh");
    // sh sets $0 to the first argument after the command string, so the program runs with its
    // standard output piped into cat.
    launch.args = {"-c", "\"$0\" | cat", E2E_TONEBENCH};
    e2e::Terminal term(launch);
    choose_first_card(term);
    EXPECT_TRUE(term.wait_until([&] { return term.row_text(2) == "A.U8"; })) << term.dump();
    // Even with standard output piped, the screen is drawn on the terminal's alternate screen.
    EXPECT_TRUE(term.alternate_screen());
    // "^[" would be an echoed Escape in caret notation, which shows the terminal is not echoing
    // keys.
    EXPECT_EQ(term.output().find("^["), std::string::npos) << "keys are not echoed";
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    EXPECT_TRUE(term.restored());
}

} // namespace

namespace {

// The file highlight against a plain name next to it, on terminals with
// eight colours and with none: each must show it by colour or by reverse
// video, not by boldness alone.
TEST(PlayerE2e, TheHighlightStandsOutOnEightColourAndMonochromeTerminals) {
    // xterm stands for eight colours, vt100 for none.
    for (const char* term_name : {"xterm", "vt100"}) {
        PlayerDir dir;
        // A to E fill row 2; FFFFFF.U8 starts row 3 with letters in columns 2 to 5, so the plain
        // cells compared hold characters, not blanks.
        for (const char* name : {"A.U8", "B.U8", "C.U8", "D.U8", "E.U8", "FFFFFF.U8"}) {
            dir.sample(name, 1000);
        }
        e2e::Launch launch = dir.launch(E2E_TONEBENCH);
        launch.term = term_name;
        e2e::Terminal term(launch);
        ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term_name << term.dump();
        term.send("1\r");
        ASSERT_TRUE(term.wait_for_text("FFFFFF.U8")) << term_name << term.dump();
        // Cells 2 to 5 of row 2 are in the highlight, those of row 3 plain.
        auto apart = [&] {
            // Starts at column 2 to stay clear of the mouse cell at column 0 of row 2.
            for (int column = 2; column < 6; column++) {
                const e2e::Cell marked = term.cell(column, 2);
                const e2e::Cell plain = term.cell(column, 3);
                // Boldness is not compared, so a highlight shown by bold alone counts as not set
                // apart.
                if (marked.fg == plain.fg && marked.bg == plain.bg &&
                    marked.reverse == plain.reverse) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(term.wait_until(apart)) << term_name << term.dump();
        term.press(e2e::Key::Escape);
        EXPECT_EQ(term.wait_exit(), 0) << term_name;
    }
}

// A terminal that cannot place the cursor gets a message, not a blank
// screen.
TEST(PlayerE2e, ADumbTerminalIsToldWhyNothingIsShown) {
    PlayerDir dir;
    e2e::Launch launch = dir.launch(E2E_TONEBENCH);
    launch.term = "dumb";
    e2e::Terminal term(launch);
    // Exits with status 1 before any menu appears.
    EXPECT_EQ(term.wait_exit(), 1) << term.dump();
    EXPECT_TRUE(term.contains("needs a terminal that can place the cursor; TERM=dumb cannot."))
        << term.dump();
}

} // namespace

namespace {

// The grid takes the terminal's rows as the video BIOS reports them: at 24
// rows the highlight reaches the last row and scrolls there, and so at 40.
TEST(PlayerE2e, TheGridFillsTheTerminalsRows) {
    for (int rows : {24, 40}) {
        PlayerDir dir;
        // Five names per line for as many lines as the terminal has rows, which is more than the
        // grid's rows 2 to rows-1 can hold.
        const int lines = rows; // more lines than the grid shows
        for (int i = 0; i < lines * 5; i++) {
            char name[16];
            // Zero-padded to three digits, so name order equals number order. There are up to
            // N199.U8 at 40 rows.
            snprintf(name, sizeof name, "N%03d.U8", i);
            dir.sample(name, 100);
        }
        e2e::Launch launch = dir.launch(E2E_TONEBENCH);
        launch.rows = rows;
        e2e::Terminal term(launch);
        choose_first_card(term);
        const int last_row = rows - 1;
        char first_on_last_row[16];
        // Row r shows line r-2, and each line starts with name 5*(r-2). At 24 rows, row 23 starts
        // with N105.U8.
        snprintf(first_on_last_row, sizeof first_on_last_row, "N%03d.U8", (last_row - 2) * 5);
        EXPECT_TRUE(term.wait_until([&] { return term.text(0, last_row, 7) == first_on_last_row; }))
            << rows << term.dump();
        // One Down per line takes the highlight from row 2 to the last row: 21 presses at 24 rows.
        for (int i = 0; i < last_row - 2; i++) {
            term.press(e2e::Key::Down);
        }
        ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 0, last_row); }))
            << rows << term.dump();
        // One more Down scrolls the grid by one line. The last row then starts with name
        // 5*(last_row-1), N110.U8 at 24 rows, and the highlight stays on that row.
        term.press(e2e::Key::Down);
        char scrolled_in[16];
        snprintf(scrolled_in, sizeof scrolled_in, "N%03d.U8", (last_row - 1) * 5);
        ASSERT_TRUE(term.wait_until([&] {
            return term.text(0, last_row, 7) == scrolled_in && highlight_at(term, 0, last_row);
        })) << rows
            << term.dump();
        // Neither size is small enough to bring up a message containing "enlarge".
        EXPECT_FALSE(term.contains("enlarge")) << rows;
        term.press(e2e::Key::Escape);
        EXPECT_EQ(term.wait_exit(), 0) << rows;
    }
}

} // namespace

namespace {

char process_state(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    // Reads the whole stat line. An empty string results if the process is gone.
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state letter follows ") " after the command name. rfind finds the last parenthesis, so a
    // name that itself contains ')' does not shift it.
    const size_t close = stat.rfind(')');
    // Returns '?' when the line is missing or too short to hold a state.
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Ctrl-Z gives the terminal back (normal screen, mouse reporting off) and
// stops; continuing (fg) takes it again and paints the whole screen.
TEST(PlayerE2e, CtrlZGivesTheTerminalBackAndContinuingTakesItAgain) {
    PlayerDir dir;
    dir.sample("A.U8", 1000);
    e2e::Terminal term(dir.launch(E2E_TONEBENCH));
    choose_first_card(term);
    ASSERT_TRUE(term.mouse_reporting());
    // The Ctrl-Z byte, sent as if typed at the terminal.
    term.send("\x1a");
    ASSERT_TRUE(term.wait_until([&] { return term.restored(); })) << term.dump();
    EXPECT_FALSE(term.mouse_reporting());
    // 'T' in /proc stat is the stopped state.
    ASSERT_TRUE(term.wait_until([&] { return process_state(term.pid()) == 'T'; })) << "stopped";
    // Sending SIGCONT directly stands in for a shell's fg.
    term.signal(SIGCONT);
    // After continuing, the alternate screen, mouse reporting, both help rows, the grid and both
    // marks are all back.
    ASSERT_TRUE(term.wait_until([&] {
        return term.alternate_screen() && term.mouse_reporting() &&
               term.row_text(1) == help_line2 && term.row_text(2) == "A.U8" &&
               highlight_at(term, 0, 2, 0, 2);
    })) << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    EXPECT_TRUE(term.restored());
}

} // namespace

namespace {

// The pointer's first report puts the mouse cell on the third name; a click
// there highlights and plays the third file.
TEST(PlayerE2e, AClickOnTheThirdFilePlaysTheThirdFile) {
    PlayerDir dir;
    // One line: slot 0 to slot 3 on row 2.
    for (const char* name : {"ARPEGGIO.U8", "CHORD.U8", "DRUM.U8", "ORGAN.U8"}) {
        dir.sample(name, 3000);
    }
    e2e::Terminal term(dir.launch(E2E_PLAYER_PROBE));
    choose_first_card(term);
    ASSERT_TRUE(term.mouse_reporting());
    // Column 34 lies in slot 2 (columns 32 to 43), the third name, DRUM.U8.
    term.mouse_move(32 + 2, 2);
    ASSERT_TRUE(term.wait_until([&] { return mouse_cell_at(term, 34, 2); }))
        << "the mouse cell is where the pointer is" << term.dump();
    term.click(e2e::Button::Left, 32 + 2, 2);
    // The highlight moves to slot 2, with the mouse cell at column 34 shown plain inside it.
    ASSERT_TRUE(term.wait_until([&] { return highlight_at(term, 2, 2, 34, 2); }))
        << "DRUM.U8 highlighted" << term.dump();
    ASSERT_TRUE(term.wait_until([&] { return dir.logged("fn 19 "); })) << "and played";
    // The first cells of slots 0 and 1 are plain, so no other highlight or mouse cell is left on
    // the line.
    EXPECT_TRUE(term.cell(0, 2).attribute() == 7 && term.cell(16, 2).attribute() == 7)
        << "nothing else marked" << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0);
}

} // namespace
