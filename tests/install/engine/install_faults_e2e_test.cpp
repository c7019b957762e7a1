// The installer on file systems that fail: a destination that fills up or is
// read-only, a source that goes away. Mounting needs root (as in CI); the
// tests skip with a message elsewhere.
#include "install_e2e_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Mounts a small tmpfs on C: for a test and takes it down again after the program has ended.
class InstallFaultTest : public InstallE2eTest {
  protected:
    void TearDown() override {
        // The program ends before C: is unmounted, so the mount is not held by a running copy.
        term.reset();
        if (mounted) {
            umount2(c_dir.c_str(), MNT_DETACH);
        }
        InstallE2eTest::TearDown();
    }

    // Mounts a tmpfs of `size` on C:, read-only when asked.
    bool MountC(const std::string& size, bool read_only) {
        if (geteuid() != 0) {
            return false;
        }
        std::string options = "size=" + size;
        // Without root or on a failed mount it returns false and the caller skips.
        if (mount("tmpfs", c_dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        // Set before the remount, so TearDown unmounts even when the remount below fails.
        mounted = true;
        // The read-only flag is applied by remounting the tmpfs just mounted, with the same size
        // option.
        if (read_only &&
            mount(nullptr, c_dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options.c_str()) != 0) {
            return false;
        }
        return true;
    }

    // Answers every write-error panel with "i" until the failure message.
    bool IgnoreWriteErrorsUntilFailed() {
        // At most 20 panels are answered with "i". A wait that times out with neither text shown
        // ends the loop as a failure.
        for (int answers = 0; answers < 20; ++answers) {
            bool shown = term->wait_until([&] {
                return term->contains("Installation failed") ||
                       term->contains("Cannot write the destination.");
            });
            if (!shown) {
                break;
            }
            if (term->contains("Installation failed")) {
                return true;
            }
            if (!Dismiss("Cannot write the destination.", "i")) {
                return false;
            }
        }
        ADD_FAILURE() << "no failure message\n" << term->dump();
        return false;
    }

    bool mounted = false;
};

std::string Bytes(size_t count) {
    std::string bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        // i >> 9 shifts the pattern every 512 bytes, so it does not repeat with a short period.
        bytes[i] = static_cast<char>(i * 7 + (i >> 9));
    }
    return bytes;
}

} // namespace

TEST_F(InstallFaultTest, ADestinationThatFillsUpFailsTheRunAndKeepsWhatWasCopied) {
    if (!MountC("1m", false)) {
        GTEST_SKIP() << "needs root to mount a small tmpfs as C:";
    }
    WriteScript("FILENAME 1 \"A.DAT\" ?\nFILENAME 1 \"B.DAT\" ?\n");
    std::string a = Bytes(300000);
    WriteCd("SRC/A.DAT", a);
    // 2 << 20 = 2097152 bytes plus 300000 makes 2397152 bytes, about 2.3 MiB against 1 MiB free,
    // so the space warning must come.
    WriteCd("SRC/B.DAT", Bytes(2 << 20));
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Continue anyway?")) << "1 MiB free, 2.3 MiB to install";
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(IgnoreWriteErrorsUntilFailed());
    // A.DAT (300000 bytes) fits and stays whole after the failure; no LANGUAGE.TXT is written.
    EXPECT_EQ(ReadC("PROD/A.DAT"), a);
    EXPECT_FALSE(ExistsC("PROD/LANGUAGE.TXT"));
    ASSERT_TRUE(Dismiss("Installation failed"));
    ASSERT_TRUE(Shows("Install now")) << "the program is still usable";
    term->press(e2e::Key::Escape);
    ASSERT_TRUE(Shows("Really leave?"));
    term->press(e2e::Key::Enter);
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
}

TEST_F(InstallFaultTest, AReadOnlyDestinationBringsUpTheWriteErrorPanel) {
    if (!MountC("1m", true)) {
        GTEST_SKIP() << "needs root to mount a read-only tmpfs as C:";
    }
    WriteScript("FILENAME 1 \"A.DAT\" 3\n");
    WriteCd("SRC/A.DAT", "abc");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Cannot write the destination."));
    EXPECT_TRUE(Shows("Drive error"));
    ASSERT_TRUE(IgnoreWriteErrorsUntilFailed());
    ASSERT_TRUE(Dismiss("Installation failed"));
    ASSERT_TRUE(Shows("Install now"));
    // Nothing at all was created on the read-only C:.
    EXPECT_TRUE(Tree(c_dir).empty());
}

TEST_F(InstallFaultTest, ASourceThatVanishesBringsUpTheReadErrorPanelAndRetryGoesOn) {
    WriteScript("FILENAME 1 \"A.DAT\" 3\n");
    WriteCd("SRC/A.DAT", "abc");
    Start();
    ASSERT_TRUE(ChooseEnglish());
    std::filesystem::path away = root / "away";
    // The source disappears after the menu is reached and before the install starts, so the first
    // read fails.
    std::filesystem::rename(cd_dir, away);
    term->press(e2e::Key::Enter);
    ASSERT_TRUE(Shows("Cannot read the source."));
    // A key that is neither answer is read and passed over: the prompt
    // waits on, and the r after it retries.
    ASSERT_TRUE(term->answer("Cannot read the source.", "x")) << term->dump();
    // The source is put back before "r", so the retry finds A.DAT and the run completes.
    std::filesystem::rename(away, cd_dir);
    term->send("r");
    ASSERT_TRUE(Shows("Installation complete"));
    ASSERT_TRUE(Dismiss("Installation complete"));
    EXPECT_EQ(term->wait_exit(), 0) << term->dump();
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
}
