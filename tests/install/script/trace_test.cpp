/*
 * Checks the traced reading of INSTALL.SET. Trace reads a script from an in-memory stream with a
 * ScriptTrace attached and captures stdout. The tests check that refused lines are recorded with
 * their number and message while the reading goes on, and that each setting records the line that
 * last set it. ReadScript, the untraced reader, must still stop at the first refusal. Both readers
 * fill the shared install_settings, so TearDown resets them after every test.
 */
#include "install/script/install_script.h"
#include "script_run.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Reads `script` with a trace, capturing what the reader prints.
struct TracedRun {
    // Held through a unique_ptr, so returning a TracedRun moves the pointer and never copies the
    // ScriptTrace.
    std::unique_ptr<ScriptTrace> trace = std::make_unique<ScriptTrace>();
    std::string output;
};

TracedRun Trace(std::string script) {
    TracedRun run;
    // fmemopen reads the bytes of the local copy `script` in place, and the stream is closed
    // before that copy goes out of scope.
    std::FILE* stream = fmemopen(script.data(), script.size(), "rb");
    testing::internal::CaptureStdout();
    TraceInstallScriptFrom(stream, run.trace.get());
    run.output = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    return run;
}

class ScriptTraceTest : public testing::Test {
  protected:
    void TearDown() override { ResetInstallSettings(); }
};

TEST_F(ScriptTraceTest, EveryRefusedLineIsRecordedAndTheReadingGoesOn) {
    const TracedRun run = Trace(DosLines({
        R"(FROB 1 2)",
        R"(MENUTEXT 9 7 "x")",
        R"(FILENAME 1 "..\ESCAPE.EXE" 10)",
        R"(FILENAME 1 "KEPT.EXE" 10)",
        R"(MENUTEXT 0 7 "Install")",
    }));
    ASSERT_EQ(run.trace->refusals.size(), 3u);
    const std::pair<unsigned long, std::string> expected[] = {
        {1, "\n\nERROR : Unknown command 'FROB' encountered in INSTALL.SET\n\n"},
        {2, "\n\nERROR : Language 9 outside 0 to 7 in line 2 of INSTALL.SET\n\n"},
        {3, "\n\nERROR : Unsafe path '..\\ESCAPE.EXE' in line 3 of INSTALL.SET: a name must not "
            "start with a drive or a backslash, nor contain '..'\n\n"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.trace->refusals[i].line, expected[i].first) << i;
        EXPECT_EQ(run.trace->refusals[i].message, expected[i].second) << i;
    }
    ASSERT_EQ(install_settings.file_count, 1u) << "the refused FILENAME appends nothing";
    EXPECT_STREQ(install_settings.files[0].name, "KEPT.EXE");
    EXPECT_EQ(run.trace->file_line[0], 4u);
    EXPECT_STREQ(install_settings.menu_text[0][7], "Install");
    EXPECT_EQ(run.output, "") << "a traced reading prints nothing";
}

TEST_F(ScriptTraceTest, EachValueRecordsTheLineThatSetItLast) {
    const TracedRun run = Trace(DosLines({
        R"(REM settings)",
        R"(SOURCEDIR "\A\")",
        R"(DESTDIR "C:\A\")",
        R"(DESTDIR "C:\B\")",
        R"(DIRECTORY "SUB")",
        R"(MENUDETAIL 3 45 "Read")",
        R"(READMEFILE 3 "LIES.TXT")",
        R"(RUNPROGRAM "GO.EXE")",
        R"(DISKIDENTIFY "VOL")",
        R"(PRODUCTNAME 0 "P")",
        R"(SOURCEMEDIA 2 "CD")",
    }));
    const ScriptTrace& t = *run.trace;
    EXPECT_TRUE(t.refusals.empty());
    EXPECT_EQ(t.source_dir_line, 2u);
    EXPECT_EQ(t.dest_dir_line, 4u);
    EXPECT_EQ(t.directory_line[0], 5u);
    EXPECT_EQ(t.detail_line[3][45], 6u);
    EXPECT_EQ(t.text_line[3][45], 0u);
    EXPECT_EQ(t.readme_line[3], 7u);
    EXPECT_EQ(t.run_program_line[0], 8u);
    EXPECT_EQ(t.disk_identify_line, 9u);
    EXPECT_EQ(t.product_name_line[0], 10u);
    EXPECT_EQ(t.source_media_line[2], 11u);
    EXPECT_EQ(t.line_count, 12u) << "the empty read after the last line end counts";
}

TEST_F(ScriptTraceTest, TheInstallerStillStopsAtTheFirstRefusal) {
    const ScriptRun run = ReadScript(DosLines({R"(FROB)", R"(MENUTEXT 0 7 "Install")"}));
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.message, "\n\nERROR : Unknown command 'FROB' encountered in INSTALL.SET\n\n");
    EXPECT_EQ(install_settings.menu_text[0][7], nullptr);
}

} // namespace
