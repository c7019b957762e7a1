// The two programs as product makers run them: command lines, exit status,
// report formats.
#include "harness.h"
#include "product_tree.h"
#include "tools/installset/make.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs `program` through the e2e harness with an empty string as its piped input. The result
// carries the exit status, the output and the errors.
e2e::PipedRun RunTool(const char* program, std::vector<std::string> arguments) {
    e2e::Launch launch;
    launch.program = program;
    launch.args = std::move(arguments);
    return e2e::run_piped(launch, "");
}

// Under --strict a warning alone already gives status 1, so status 0 and no output mean the
// example CD has neither errors nor warnings.
TEST(InstallSetCheckProgram, TheExampleCdChecksCleanEvenWhenStrict) {
    const e2e::PipedRun run = RunTool(INSTALLSET_CHECK, {"--strict", DEMO_CD});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

// A product laid out from the example CD's script, with `extra` appended.
fs::path Product(const fs::path& root, const std::string& extra) {
    // Holds the two read-me files the example script names, plus GO.EXE.
    installset_test::WriteTree(root / "product",
                               {{"README.TXT", "r"}, {"LIESMICH.TXT", "l"}, {"GO.EXE", "g"}});
    installset::MakeOptions options;
    options.source = root / "product";
    options.out = root / "cd";
    options.template_name = "template";
    // With no RUNPROGRAM lines the made script starts free of warnings, so only each case's
    // `extra` lines decide the result.
    options.template_text = installset_test::TemplateWithoutPrograms();
    std::ostringstream errors;
    EXPECT_TRUE(installset::MakeInstallSet(options, errors)) << errors.str();
    std::string script = installset_test::ReadFile(root / "cd/INSTALL.SET");
    // The extra lines come after everything the maker wrote, so they are the script's last lines.
    // The JSON test's line numbers rely on this.
    script += extra;
    installset_test::WriteFile(root / "cd/INSTALL.SET", script);
    return root / "cd";
}

// One checker run: lines appended to the script, options placed before the CD folder, and the exit
// status expected.
struct StatusCase {
    const char* what;
    std::string extra;
    std::vector<std::string> options;
    int status;
};

TEST(InstallSetCheckProgram, ExitStatusSaysCleanWarningsOnlyWhenStrictOrErrors) {
    // Status 0 means clean, or warnings without --strict. Status 1 means warnings only, under
    // --strict. Status 2 means any error or an unknown option, whether or not warnings come with
    // it.
    const StatusCase cases[] = {
        {"clean", "", {}, 0},
        {"clean, strict", "", {"--strict"}, 0},
        {"warning", "RUNPROGRAM \"SETUP\"\r\n", {}, 0},
        {"warning, strict", "RUNPROGRAM \"SETUP\"\r\n", {"--strict"}, 1},
        {"error", "FROB\r\n", {}, 2},
        {"error and warning, strict", "FROB\r\nRUNPROGRAM \"SETUP\"\r\n", {"--strict"}, 2},
        {"unknown option", "", {"--frob"}, 2},
    };
    int number = 0;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        installset_test::ScratchDir scratch;
        const fs::path cd = Product(scratch.path() / std::to_string(++number), c.extra);
        std::vector<std::string> arguments = c.options;
        // The CD folder is always the last argument, after every option.
        arguments.push_back(cd.string());
        const e2e::PipedRun run = RunTool(INSTALLSET_CHECK, arguments);
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    }
}

TEST(InstallSetCheckProgram, JsonReportsEachProblemWithLineSeverityAndMessage) {
    installset_test::ScratchDir scratch;
    const fs::path cd =
        Product(scratch.path(), "FILENAME 1 \"GONE.DAT\" 5\r\nRUNPROGRAM \"SE\xE4TUP\"\r\n");
    const std::string script = installset_test::ReadFile(cd / "INSTALL.SET");
    const long last = std::count(script.begin(), script.end(), '\n');
    const e2e::PipedRun run = RunTool(INSTALLSET_CHECK, {"--format=json", cd.string()});
    EXPECT_EQ(run.status, 2);
    const std::string name = (cd / "INSTALL.SET").string();
    // The report gives the script path and the error and warning counts, then one object per
    // problem, error first. The non-ASCII name byte comes out as UTF-8, and the output ends with a
    // newline.
    EXPECT_EQ(run.output,
              "{\"script\":\"" + name + "\",\"errors\":1,\"warnings\":1,\"problems\":[" +
                  "{\"line\":" + std::to_string(last - 1) +
                  ",\"severity\":\"error\",\"message\":\"file 'GONE.DAT' is not on disk "
                  "1 (looked for TONEBNCH/GONE.DAT)\"}," +
                  "{\"line\":" + std::to_string(last) +
                  ",\"severity\":\"warning\",\"message\":\"RUNPROGRAM 'SE\xCE\xA3TUP' is "
                  "not among the installed files\"}]}\n")
        << "code page 437's 0xE4 is the Greek capital sigma";
}

TEST(InstallSetCheckProgram, AFolderWithoutAScriptIsAnError) {
    installset_test::ScratchDir scratch;
    // An empty scratch folder has no INSTALL.SET. The message starts with the full path the
    // checker tried and arrives on the output.
    const e2e::PipedRun run = RunTool(INSTALLSET_CHECK, {scratch.path().string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output,
              (scratch.path() / "INSTALL.SET").string() + ": error: Couldn't open INSTALL.SET\n");
}

struct MakeCommandCase {
    const char* what;
    std::vector<std::string> arguments; // "SRC" and "OUT" are replaced
    int status;
    std::string errors;
};

TEST(InstallSetMakeProgram, CommandLinesAreReadAsTheManualSays) {
    // The usage text is expected on the errors stream when the folders or an option are wrong.
    const std::string usage = "usage: installset-make SRC OUT [--disk-size BYTES] [--tag NAME] "
                              "[--template FILE]\n";
    const MakeCommandCase cases[] = {
        {"defaults", {"SRC", "OUT"}, 0, ""},
        {"all options", {"SRC", "OUT", "--disk-size", "1457664", "--tag=VOL"}, 0, ""},
        {"size not a number",
         {"SRC", "OUT", "--disk-size", "1.44M"},
         2,
         "installset-make: --disk-size takes a number of bytes\n"},
        {"one folder only", {"SRC"}, 2, usage},
        {"unknown option", {"SRC", "OUT", "--frob"}, 2, usage},
        {"missing template",
         {"SRC", "OUT", "--template", "/nonexistent/T.SET"},
         2,
         "/nonexistent/T.SET: cannot be read\n"},
    };
    int number = 0;
    for (const MakeCommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        installset_test::ScratchDir scratch;
        const fs::path source = scratch.path() / "src";
        installset_test::WriteTree(source, {{"README.TXT", "r"}, {"LIESMICH.TXT", "l"}});
        const fs::path out = scratch.path() / ("out" + std::to_string(++number));
        std::vector<std::string> arguments = c.arguments;
        // Only whole arguments equal to "SRC" or "OUT" are replaced. Options and their values pass
        // through unchanged.
        for (std::string& argument : arguments) {
            argument = argument == "SRC"   ? source.string()
                       : argument == "OUT" ? out.string()
                                           : argument;
        }
        const e2e::PipedRun run = RunTool(INSTALLSET_MAKE, arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        // INSTALL.SET exists exactly when the run succeeded, so none of the failing command lines
        // leaves a script behind.
        EXPECT_EQ(fs::exists(out / "INSTALL.SET"), c.status == 0);
    }
}

} // namespace
