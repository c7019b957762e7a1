/*
 * Runs ReadInstallScript on a real INSTALL.SET written to a scratch host directory that is mapped
 * as drive D and made current. Tests check that the file is found whatever the case of its name. A
 * missing file, an unknown command or a refused line must end the program with exit code 255. The
 * death tests send standard output into standard error so the whole printed text, from the opening
 * '\nINSTALL ' to the error, can be matched exactly.
 */
#include "install/script/install_script.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// INSTALL.SET in the current directory of the current drive D:, a scratch
// host directory.
class ReadInstallSetTest : public testing::Test {
  protected:
    platform::Machine machine{platform::Backends::for_tests()};

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "installset.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        platform::drives::map('D', scratch.string());
        unsigned drives = 0;
        // 4 selects D, the drive mapped to the scratch directory, so the reader looks for its
        // script there.
        dos_setdrive(4, &drives);
        ResetInstallSettings();
    }
    void TearDown() override {
        ResetInstallSettings();
        std::filesystem::remove_all(scratch);
    }

    void WriteScript(const std::string& name, const std::string& text) const {
        // Binary mode writes the CR LF endings unchanged.
        std::ofstream(scratch / name, std::ios::binary) << text;
    }

    std::filesystem::path scratch;
};

// The reader's messages go to standard output; a death test sees the
// standard error of the ended program, so the two are joined there.
void ReadWithOutputOnStderr() {
    // Flushing before dup2 sends output already buffered to the old standard output instead of
    // into the matched text.
    std::fflush(stdout);
    dup2(2, 1);
    ReadInstallScript();
}

// The mixed-case name is still found when the reader opens INSTALL.SET; '?' in place of a size
// sets measure_size.
TEST_F(ReadInstallSetTest, ReadsTheScriptWhateverTheCaseOfItsName) {
    WriteScript("Install.Set", "MENUTEXT 0 7 \"Install\"\r\nFILENAME 1 \"SETUP.EXE\" ?\r\n");
    testing::internal::CaptureStdout();
    ReadInstallScript();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nINSTALL \n");
    EXPECT_STREQ(install_settings.menu_text[0][7], "Install");
    ASSERT_EQ(install_settings.file_count, 1u);
    EXPECT_TRUE(install_settings.files[0].measure_size);
}

TEST_F(ReadInstallSetTest, MissingScriptEndsTheProgram) {
    EXPECT_EXIT(ReadWithOutputOnStderr(), testing::ExitedWithCode(255),
                testing::Eq("\n\nERROR : Couldn't open INSTALL.SET\n\n"));
}

TEST_F(ReadInstallSetTest, UnknownCommandEndsTheProgram) {
    WriteScript("install.set",
                "REM fine\r\nMENUTEXT 0 1 \"x\"\r\n//note\r\nMENUTEXT 0 2 \"y\"\r\n");
    EXPECT_EXIT(ReadWithOutputOnStderr(), testing::ExitedWithCode(255),
                testing::Eq("\nINSTALL \n\nERROR : Unknown command '//note' encountered in "
                            "INSTALL.SET\n\n"));
}

// 45 padding lines put the unsafe DIRECTORY line at 46, the number the message must name.
TEST_F(ReadInstallSetTest, RefusedScriptEndsTheProgramNamingTheLine) {
    std::string script;
    for (int i = 0; i < 45; ++i) {
        script += "REM padding\r\n";
    }
    script += "DIRECTORY \"..\\OUTSIDE\"\r\n";
    WriteScript("INSTALL.SET", script);
    EXPECT_EXIT(ReadWithOutputOnStderr(), testing::ExitedWithCode(255),
                testing::Eq("\nINSTALL \xfe\n\nERROR : Unsafe path '..\\OUTSIDE' in line 46 of "
                            "INSTALL.SET: a name must not start with a drive or a backslash, nor "
                            "contain '..'\n\n"));
}

} // namespace
