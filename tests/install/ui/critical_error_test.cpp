// CriticalErrorHandler: the panels, the answers and the UI state put back.
#include "install/script/settings.h"
#include "install/ui/prompts.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "retrace_script.h"
#include "ui_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace std::string_literals;

namespace {

// Texts 32 to 35 are the title and lines of the two disk error panels, so each panel's first line
// can be found on screen.
class CriticalErrorTest : public KeyboardUiTest {
  protected:
    void SetUp() override {
        KeyboardUiTest::SetUp();
        SetText(32, "Disk error");
        SetText(33, "Cannot read the disk");
        SetText(34, "Cannot write the disk");
        SetText(35, "R retries, I ignores");
    }

    // What the handler had on screen while waiting for the answer: the sub-menu panel, the warning
    // flag and row 9 of the shown page.
    struct Seen {
        const MenuDef* panel = nullptr;
        uint8_t warning = 0;
        std::string line; // the panel's first line on the display
    };

    // Calls the handler with `keys` typed once its panel is up.
    static int Handle(unsigned device_error, const std::string& keys, Seen* seen = nullptr) {
        RetraceScript script;
        script.Then([keys, seen] {
            if (seen != nullptr) {
                seen->panel = submenu;
                seen->warning = warning;
                std::string line;
                for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                    // Row 9 of the shown page is where the expected panel's first item line
                    // appears.
                    line += static_cast<char>(PageCharacter(column, 9));
                }
                seen->line = line;
            }
            platform::console::push_keys(keys);
        });
        unsigned header = 0;
        const int action = CriticalErrorHandler(device_error, 0x02, &header);
        EXPECT_TRUE(script.Finished());
        return action;
    }
};

} // namespace

TEST_F(CriticalErrorTest, ReadAndWriteErrorsShowTheirPanelsInWarningColours) {
    Seen read;
    // Bit 8 clear is a read and bit 8 set a write, so 0x0002 and 0x0102 bring up the read and
    // write panels.
    EXPECT_EQ(Handle(0x0002, "r", &read), HARDERR_RETRY);
    EXPECT_EQ(read.panel, &read_error_panel);
    EXPECT_EQ(read.warning, 1);
    EXPECT_NE(read.line.find("Cannot read the disk"), std::string::npos) << read.line;

    Seen write;
    EXPECT_EQ(Handle(0x0102, "r", &write), HARDERR_RETRY);
    EXPECT_EQ(write.panel, &write_error_panel);
    EXPECT_NE(write.line.find("Cannot write the disk"), std::string::npos) << write.line;
}

TEST_F(CriticalErrorTest, AnErrorOnTheDestinationsDriveShowsTheDestinationsPanel) {
    struct Case {
        const char* dest_dir;
        unsigned device_error;
        const MenuDef* panel;
    };
    // The low byte is the drive number, 0 for A, so 0x0002 is C: and 0x0003 is D:. An error on the
    // destination's drive, whatever the letter's case, shows the write panel even for a read.
    const Case cases[] = {
        {"C:\\PROD\\", 0x0002, &write_error_panel}, // reading C: (its free space)
        {"c:\\PROD\\", 0x0002, &write_error_panel},
        {"C:\\PROD\\", 0x0003, &read_error_panel}, // reading D:, the source
        {"C:\\PROD\\", 0x0103, &write_error_panel},
        {"", 0x0000, &read_error_panel},
        {"\\PROD\\", 0x0002, &read_error_panel},
    };
    for (const Case& c : cases) {
        std::snprintf(install_settings.dest_dir, sizeof install_settings.dest_dir, "%s",
                      c.dest_dir);
        Seen seen;
        EXPECT_EQ(Handle(c.device_error, "i", &seen), HARDERR_IGNORE);
        EXPECT_EQ(seen.panel, c.panel) << c.dest_dir << " " << std::hex << c.device_error;
    }
}

TEST_F(CriticalErrorTest, KeysAnswerRetryOrIgnore) {
    struct Case {
        const char* name;
        std::string keys;
        int action;
    };
    const Case cases[] = {
        {"r", "r", HARDERR_RETRY},
        {"R", "R", HARDERR_RETRY},
        {"i", "i", HARDERR_IGNORE},
        {"I", "I", HARDERR_IGNORE},
        {"other keys are ignored", "xq\r\x1b 1i", HARDERR_IGNORE},
        {"an extended key's scan code is dropped", "\0r"s + "\0I"s + "R", HARDERR_RETRY},
        {"the first answer counts", "ir", HARDERR_IGNORE},
    };
    for (const Case& c : cases) {
        // Clears leftovers so each case's keys are the only ones queued.
        platform::console::clear_keys();
        EXPECT_EQ(Handle(0x0003, c.keys), c.action) << c.name;
        // The settle flushes the keyboard: nothing typed after the answer is
        // left for the program.
        EXPECT_EQ(kbhit(), 0) << c.name;
    }
}

// With bit 15 set, as in 0x8000 and 0x8102, the handler fails at once: the queued r stays unread
// and the screen is untouched.
TEST_F(CriticalErrorTest, AnErrorNotOnADiskFailsAtOnceAndShowsNothing) {
    platform::console::push_keys("r");
    ScreenBuffer[0] = {'X', 0x11};
    unsigned header = 0;
    EXPECT_EQ(CriticalErrorHandler(0x8000, 0x02, &header), HARDERR_FAIL);
    EXPECT_EQ(CriticalErrorHandler(0x8102, 0x02, &header), HARDERR_FAIL);
    EXPECT_NE(kbhit(), 0) << "no key was read";
    EXPECT_EQ(getch(), 'r');
    EXPECT_EQ(Cell(0, 0).character, 'X');
    EXPECT_EQ(Cell(40, 10).character, 0) << "nothing was drawn";
}

TEST_F(CriticalErrorTest, TheUiStateIsPutBackAndThePanelTakenDown) {
    SetText(3, "Main");
    warning = 0;
    submenu = &progress_panel;
    active_menu = &main_menu;
    submenu_centred = 0;
    footer_text = 18;
    // The handler sets its own panel, warning and placement while it waits, and on return each of
    // these globals is as the test set it.
    EXPECT_EQ(Handle(0x0002, "i"), HARDERR_IGNORE);
    EXPECT_EQ(warning, 0);
    EXPECT_EQ(submenu, &progress_panel);
    EXPECT_EQ(active_menu, &main_menu);
    EXPECT_EQ(submenu_centred, 0);
    EXPECT_EQ(footer_text, 18);
    // The last screen shown had neither panel nor menu: the caller redraws.
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        EXPECT_EQ(PageCharacter(column, 9), 0xB1) << "column " << column;
    }
}

namespace {

// A drive whose host directory is missing is not ready: a DOS call on it
// goes to the installed handler.
class CriticalErrorOnADriveTest : public CriticalErrorTest {
  protected:
    // Each run gets a fresh directory. Drive X is mapped to its floppy subdirectory, which does
    // not exist yet, so X reads as not ready.
    void SetUp() override {
        CriticalErrorTest::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ui_harderr.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        platform::drives::map('X', (scratch_ / "floppy").string());
        // Installs CriticalErrorHandler as the handler the DOS layer calls. TearDown removes it
        // before deleting the directory.
        dos_harderr(CriticalErrorHandler);
    }
    void TearDown() override {
        dos_harderr(nullptr);
        std::filesystem::remove_all(scratch_);
        CriticalErrorTest::TearDown();
    }

    std::filesystem::path scratch_;
};

} // namespace

TEST_F(CriticalErrorOnADriveTest, RetryAfterTheDiskIsInsertedSucceeds) {
    RetraceScript script;
    script.Then([this] {
        // The failed open on X: has raised the handler, which shows the read panel.
        EXPECT_EQ(submenu, &read_error_panel);
        // The user puts the disk in, then answers retry.
        std::filesystem::create_directories(scratch_ / "floppy");
        // Creating the directory and the file readies the drive, so the retried open finds
        // DISK1.TAG.
        std::ofstream(scratch_ / "floppy" / "DISK1.TAG") << "1";
        platform::console::push_keys("r");
    });
    uint16_t handle = 0;
    EXPECT_EQ(dos_open("X:\\DISK1.TAG", DOS_O_RDONLY, &handle), 0);
    EXPECT_TRUE(script.Finished());
    dos_close(handle);
}

TEST_F(CriticalErrorOnADriveTest, IgnoreLetsTheOperationFail) {
    RetraceScript script;
    script.Then([] { platform::console::push_keys("I"); });
    uint16_t handle = 0;
    // Answering ignore hands the failure back to dos_open, which returns a nonzero error.
    EXPECT_NE(dos_open("X:\\DISK1.TAG", DOS_O_RDONLY, &handle), 0);
    EXPECT_TRUE(script.Finished());
}
