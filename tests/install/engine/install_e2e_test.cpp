// The installer end to end, in a pseudo-terminal.
#include "install_e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Byte i is (i * 131 + seed) >> 5 cut to a char: for seed 1 the bytes run 0, 4, 8, 12 (132 >> 5 =
// 4, 263 >> 5 = 8, 394 >> 5 = 12).
std::string Bytes(size_t count, unsigned seed) {
    std::string bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 131 + seed) >> 5);
    }
    return bytes;
}

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += "readme line " + std::to_string(i);
    }
    return text;
}

// A.DAT's stated size matches the 150000 bytes the tests write; B.DAT and RUN.BAT are measured,
// and RUNPROGRAM names RUN.BAT, which the first test sees run in the destination.
const char* const full_product = "DIRECTORY \"DATA\"\n"
                                 "FILENAME 1 \"A.DAT\" 150000\n"
                                 "FILENAME 1 \"DATA\\B.DAT\" ?\n"
                                 "FILENAME 1 \"RUN.BAT\" ?\n"
                                 "RUNPROGRAM \"RUN.BAT\"\n";

} // namespace

TEST_F(InstallE2eTest, FullInstallCopiesWritesMarkersRunsTheProductAndEndsWith0) {
    WriteScript(full_product);
    std::string a = Bytes(150000, 1), b = Bytes(300000, 2);
    WriteCd("SRC/A.DAT", a);
    WriteCd("SRC/DATA/B.DAT", b);
    // The batch file records its working directory; the check below expects the canonical PROD
    // path, so it ran inside the destination.
    WriteCd("SRC/RUN.BAT", "pwd > ran.txt\n");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    // Enter takes the first main-menu item, Install now.
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Installation complete"));
    EXPECT_TRUE(Shows("All files are in place."));
    ASSERT_TRUE(Dismiss("Installation complete"));
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    EXPECT_TRUE(term->restored());

    EXPECT_EQ(ReadC("PROD/A.DAT"), a);
    EXPECT_EQ(ReadC("PROD/DATA/B.DAT"), b);
    // The markers: the CD's drive letter and the chosen language number.
    EXPECT_EQ(ReadC("PROD/CD_DRIVE.TXT"), "D");
    EXPECT_EQ(ReadC("PROD/LANGUAGE.TXT"), "0");
    std::string where = std::filesystem::canonical(c_dir / "PROD").string();
    EXPECT_EQ(ReadC("PROD/ran.txt"), where + "\n");
}

TEST_F(InstallE2eTest, NoFileIsCreatedOutsideTheDestination) {
    WriteScript(full_product);
    WriteCd("SRC/A.DAT", Bytes(150000, 1));
    WriteCd("SRC/DATA/B.DAT", Bytes(10, 2));
    WriteCd("SRC/RUN.BAT", "true\n");
    // A snapshot of the CD, compared after the run: the install writes nothing there.
    auto cd_before = Tree(cd_dir);
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Installation complete"));
    ASSERT_TRUE(Dismiss("Installation complete"));
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    EXPECT_EQ(Tree(cd_dir), cd_before);
    // Directories count as entries; the list is in sorted order, as Tree returns it.
    std::vector<std::string> expected = {"PROD",        "PROD/A.DAT",      "PROD/CD_DRIVE.TXT",
                                         "PROD/DATA",   "PROD/DATA/B.DAT", "PROD/LANGUAGE.TXT",
                                         "PROD/RUN.BAT"};
    EXPECT_EQ(Tree(c_dir), expected);
}

TEST_F(InstallE2eTest, ANameThatClimbsOutOfTheDestinationIsRefusedBeforeAnythingIsWritten) {
    // \SRC\..\ESCAPE.DAT is D:\ESCAPE.DAT, which exists, so the refusal is about the name climbing
    // out, not a missing file; the run ends with 255 before any key is pressed.
    WriteScript("FILENAME 1 \"..\\ESCAPE.DAT\" ?\n");
    WriteCd("ESCAPE.DAT", "x");
    Start();
    EXPECT_EQ(term->wait_exit(), 255) << term->dump();
    EXPECT_TRUE(term->contains("ERROR : ")) << term->dump();
    EXPECT_TRUE(Tree(c_dir).empty());
}

TEST_F(InstallE2eTest, LanguageMenuEscGivesLanguage0AndTheSecondItemLanguage3) {
    WriteScript("");
    Start();
    ASSERT_TRUE(Shows("Deutsch"));
    EXPECT_TRUE(Shows("Language"));
    // Down and Enter take the second item, Deutsch, for language 3; the title then shows language
    // 3's product name.
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Jetzt installieren"));
    EXPECT_TRUE(term->wait_until([&] {
        return term->row_text(0).starts_with("DEMOPRODUKT INSTALL");
    })) << term->dump();
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Wirklich beenden?"));
    // A raw carriage return, answering with the question's highlighted first item, Ja.
    term->send("\r");
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
}

TEST_F(InstallE2eTest, TitleLineEndsWithTheVersionInColumn79) {
    WriteScript("");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    // Twelve characters from column 68 of row 0 reach exactly column 79, the last of an 80-column
    // row.
    ASSERT_TRUE(term->wait_until([&] { return term->text(68, 0, 12) == "VERSION 1.09"; }))
        << term->dump();
    EXPECT_TRUE(term->row_text(0).starts_with("DEMOPROD INSTALL")) << term->dump();
    EXPECT_EQ(term->cell(79, 0).text, "9");
    EXPECT_EQ(term->cell(79, 0).attribute(), 0x1E) << "the header colour";
}

TEST_F(InstallE2eTest, QuitQuestionEscReturnsToTheMainMenuOnItsLastItem) {
    WriteScript("");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Really leave?"));
    // Escape on the question goes back instead of leaving.
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(term->wait_until([&] { return !term->contains("Really leave?"); })) << term->dump();
    ASSERT_TRUE(Shows("Install now"));
    // PageDown moves the highlight to the last main-menu item, Leave installer.
    term->press(e2e::Key::PageDown);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Really leave?"));
    // Down and Enter answer No, which returns to the main menu; the next Enter shows the question
    // again only if the highlight stayed on Leave.
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(term->wait_until([&] { return !term->contains("Really leave?"); })) << term->dump();
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Really leave?")) << "the main menu kept its highlight on leave";
    // Up then Enter answers Yes.
    term->press(e2e::Key::Up);
    term->press(e2e::Key::Enter);
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    EXPECT_TRUE(term->restored());
    EXPECT_TRUE(Tree(c_dir).empty());
}

TEST_F(InstallE2eTest, TheDestinationPromptChangesWhereFilesGo) {
    WriteScript("FILENAME 1 \"A.DAT\" 3\n");
    WriteCd("SRC/A.DAT", "abc");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("C:\\PROD\\"));
    // Five backspaces take "PROD\" off "C:\PROD\", leaving "C:\" before the new path is typed.
    for (int i = 0; i < 5; ++i) {
        term->press(e2e::Key::Backspace);
    }
    term->send("games\\other");
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Install now"));
    // Up from the second item goes back to Install now: after the prompt the highlight stays on
    // Change destination.
    term->press(e2e::Key::Up);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Installation complete"));
    ASSERT_TRUE(Dismiss("Installation complete"));
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    // The files land under upper-case names, GAMES\OTHER, though the path was typed in lower case.
    EXPECT_EQ(ReadC("GAMES/OTHER/A.DAT"), "abc");
    EXPECT_EQ(ReadC("GAMES/OTHER/LANGUAGE.TXT"), "0");
    EXPECT_FALSE(ExistsC("PROD"));
}

TEST_F(InstallE2eTest, ReadmeViewerPagesTenAndFiftyLines) {
    WriteScript("");
    WriteCd("SRC/README.TXT", Lines(50));
    Start();
    ASSERT_TRUE(ChooseEnglish());
    // Two Downs reach Show read-me, the third item.
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("readme line 21"));
    EXPECT_TRUE(Shows("Read-me keys"));
    EXPECT_EQ(term->row_text(1), "readme line 0");
    EXPECT_EQ(term->row_text(22), "readme line 21");
    // Each PageDown moves the top by 22 lines: 0, 22, 44; from 44 the next step would give 66,
    // past the end, so the top stops at 49, the last line.
    term->press(e2e::Key::PageDown);
    ASSERT_TRUE(term->wait_until([&] {
        return term->row_text(1) == "readme line 22" && term->row_text(22) == "readme line 43";
    })) << term->dump();
    term->press(e2e::Key::PageDown);
    ASSERT_TRUE(term->wait_until([&] {
        return term->row_text(1) == "readme line 44" && term->row_text(6) == "readme line 49" &&
               term->row_text(7).empty() && term->row_text(22).empty();
    })) << term->dump();
    term->press(e2e::Key::PageDown);
    ASSERT_TRUE(term->wait_until([&] {
        return term->row_text(1) == "readme line 49" && term->row_text(6).empty();
    })) << term->dump();
    // 'H' and 'P' are 0x48 and 0x50, the codes that follow a zero byte for Up and Down in the key
    // string of fuzz_readme.cpp; sent plain, they must not move the page.
    term->send("HP");
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Install now"));
    // Enter reopens the viewer: the main-menu highlight stayed on Show read-me.
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(term->wait_until([&] { return term->row_text(1) == "readme line 49"; }))
        << "plain H and P do not scroll, and the viewer opens where it was left" << term->dump();
    term->press(e2e::Key::Home);
    ASSERT_TRUE(term->wait_until([&] { return term->row_text(1) == "readme line 0"; }))
        << term->dump();
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Install now"));
}

TEST_F(InstallE2eTest, ReadmeViewerOfTenLinesStopsWithTheLastLineOnTop) {
    WriteScript("");
    WriteCd("SRC/README.TXT", Lines(10));
    Start();
    ASSERT_TRUE(ChooseEnglish());
    // PageUp puts the highlight on the first item, so the two Downs land on Show read-me.
    term->press(e2e::Key::PageUp);
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("readme line 9"));
    term->press(e2e::Key::PageDown);
    ASSERT_TRUE(term->wait_until([&] { return term->row_text(1) == "readme line 9"; }))
        << term->dump();
    for (int i = 0; i < 5; ++i) {
        term->press(e2e::Key::Down);
    }
    term->press(e2e::Key::Up);
    ASSERT_TRUE(term->wait_until([&] { return term->row_text(1) == "readme line 8"; }))
        << term->dump();
    term->press(e2e::Key::PageUp);
    ASSERT_TRUE(term->wait_until([&] { return term->row_text(1) == "readme line 0"; }))
        << term->dump();
}

TEST_F(InstallE2eTest, AFailedCopyShowsTheFailurePanelAndReturnsToTheMainMenu) {
    // Unlike a measured file, a missing file with a stated size is met only during the copy: A.DAT
    // is copied first and the run fails on the second file.
    WriteScript("FILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"MISSING.DAT\" 4\n");
    WriteCd("SRC/A.DAT", "abc");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Installation failed"));
    EXPECT_TRUE(Shows("A file could not be copied."));
    ASSERT_TRUE(Dismiss("Installation failed"));
    ASSERT_TRUE(term->wait_until([&] {
        return term->contains("Install now") && !term->contains("Installation failed");
    })) << term->dump();
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
    // No language marker is left after a failed run.
    EXPECT_FALSE(ExistsC("PROD/LANGUAGE.TXT"));
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Really leave?"));
    term->press(e2e::Key::Enter);
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
}

TEST_F(InstallE2eTest, LowSpaceQuestionAbandonsOrContinues) {
    // Q: is no drive: its free space cannot be told, so it counts as full.
    WriteScript("DESTDIR \"Q:\\PROD\\\"\nFILENAME 1 \"A.DAT\" 3\n");
    WriteCd("SRC/A.DAT", "abc");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Continue anyway?"));
    EXPECT_TRUE(Shows("Low disk space"));
    // Down and Enter answer Abandon: back to the main menu with no failure shown.
    term->press(e2e::Key::Down);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(term->wait_until([&] {
        return term->contains("Install now") && !term->contains("Continue anyway?");
    })) << term->dump();
    EXPECT_FALSE(term->contains("Installation failed"));

    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Continue anyway?"));
    term->press(e2e::Key::Up);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Installation failed")) << "nothing can be written to Q:";
    ASSERT_TRUE(Dismiss("Installation failed"));
    ASSERT_TRUE(Shows("Install now"));
}

TEST_F(InstallE2eTest, TwoDiskInstallAsksForDisk2UntilItIsInTheDrive) {
    // Disk 1 is the CD itself with a DISK1 marker in SRC; disk 2 is a separate directory with its
    // own SRC, a DISK2 marker and a copy of INSTALL.SET.
    std::filesystem::path disk1 = cd_dir;
    std::filesystem::path disk2 = root / "disk2";
    WriteScript("FILENAME 1 \"ONE.DAT\" 3\nFILENAME 2 \"TWO.DAT\" 3\n");
    WriteCd("SRC/ONE.DAT", "one");
    WriteCd("SRC/DISK1", "");
    std::filesystem::create_directories(disk2 / "SRC");
    std::filesystem::copy_file(cd_dir / "INSTALL.SET", disk2 / "INSTALL.SET");
    std::ofstream(disk2 / "SRC/TWO.DAT", std::ios::binary) << "two";
    std::ofstream(disk2 / "SRC/DISK2", std::ios::binary) << "";
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Insert disk 2"));
    ASSERT_TRUE(Dismiss("Insert disk 2"));
    ASSERT_TRUE(Shows("Insert disk 2")) << "disk 1 is still in the drive: the request comes again";
    // Swapping the SRC directories puts disk 2 in the drive: D:\SRC now holds TWO.DAT and DISK2.
    std::filesystem::rename(disk1 / "SRC", root / "disk1_src");
    std::filesystem::rename(disk2 / "SRC", disk1 / "SRC");
    ASSERT_TRUE(Dismiss("Insert disk 2"));
    ASSERT_TRUE(Shows("Installation complete"));
    ASSERT_TRUE(Dismiss("Installation complete"));
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    EXPECT_EQ(ReadC("PROD/ONE.DAT"), "one");
    EXPECT_EQ(ReadC("PROD/TWO.DAT"), "two");
}

TEST_F(InstallE2eTest, InvalidSwitchEndsWith255BeforeTheScreenIsTouched) {
    WriteScript("");
    Start({"abc", "-x"});
    EXPECT_EQ(term->wait_exit(), 255);
    EXPECT_TRUE(term->contains("Invalid Switch : -x")) << term->dump();
    EXPECT_TRUE(term->restored());
}

TEST_F(InstallE2eTest, AMissingScriptEndsWith255) {
    // No WriteScript, so there is no INSTALL.SET on the CD.
    Start();
    EXPECT_EQ(term->wait_exit(), 255);
    EXPECT_TRUE(term->contains("ERROR : Couldn't open INSTALL.SET")) << term->dump();
    EXPECT_TRUE(term->restored());
}

TEST_F(InstallE2eTest, AMissingMeasuredFileEndsWith255AndTheMessageStaysReadable) {
    // GONE.DAT is never written; the error comes after the language menu, once Escape picks
    // English.
    WriteScript("FILENAME 1 \"GONE.DAT\" ?\n");
    Start();
    ASSERT_TRUE(Shows("Deutsch"));
    term->press(e2e::Key::Escape);
    EXPECT_EQ(term->wait_exit(), 255);
    EXPECT_TRUE(term->contains("ERROR : Could not locate file 'D:\\SRC\\GONE.DAT'."))
        << term->dump();
    EXPECT_TRUE(term->restored());
}

TEST_F(InstallE2eTest, ASizeMismatchEndsWith255AndTheMessageStaysReadable) {
    // B.DAT is stated as 5 bytes but holds 3; A.DAT is copied before the mismatch ends the run,
    // and stays.
    WriteScript("FILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"B.DAT\" 5\n");
    WriteCd("SRC/A.DAT", "abc");
    WriteCd("SRC/B.DAT", "bbb");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    EXPECT_EQ(term->wait_exit(), 255);
    EXPECT_TRUE(term->contains("ERROR : File size mismatch")) << term->dump();
    EXPECT_TRUE(term->restored());
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
}
