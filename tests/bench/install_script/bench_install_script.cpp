// Reading a 10,000-line INSTALL.SET that uses every kind of command.
#include "install/script/install_script.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// 250 blocks of 40 lines: every command, a comment and a blank line; the
// FILENAME, DIRECTORY and RUNPROGRAM tables end up at 1000, 1000 and 250.
std::string TenThousandLines() {
    std::string script;
    // Every line ends in CR LF.
    const auto line = [&](const std::string& text) { script += text + "\r\n"; };
    // Each block adds four FILENAME, four DIRECTORY and one RUNPROGRAM line, which is where the
    // 1000, 1000 and 250 table sizes checked after the run come from.
    for (int block = 0; block < 250; ++block) {
        const std::string n = std::to_string(block);
        line(R"(PRODUCTNAME 0 "Space Game )" + n + "\"");
        line(R"(PRODUCTSTART "SPACE)" + n + "\"");
        line(R"(READMEFILE 0 "DOCS\README.TXT")");
        line(R"(SOURCEMEDIA 0 "CD")");
        line(R"(PRODUCTSOURCE "CD")");
        line(R"(SOURCEDIR "\SPACE\")");
        line(R"(DESTDIR "C:\GAMES\SPACE\")");
        line(R"(DISKIDENTIFY "SPACE")");
        line(R"(RUNPROGRAM "SETSOUND.EXE")");
        for (int i = 0; i < 4; ++i) {
            line(R"(FILENAME 1 "DATA\LEVEL)" + n + "_" + std::to_string(i) + R"(.DAT" 0x1000)");
            line(R"(DIRECTORY "DATA\D)" + n + "_" + std::to_string(i) + "\"");
        }
        for (const char* colour :
             {"HEADER_COLOUR", "CENTER_COLOUR", "FOOTER_COLOUR", "MENU_BORDER_COLOUR",
              "MENU_HEADING_COLOUR", "MENU_TEXT_COLOUR", "MENU_HIGHLIGHT_COLOUR",
              "WARN_BORDER_COLOUR", "WARN_HEADING_COLOUR", "WARN_TEXT_COLOUR",
              "WARN_HIGHLIGHT_COLOUR", "SUBMENU_BORDER_COLOUR", "SUBMENU_HEADING_COLOUR",
              "SUBMENU_TEXT_COLOUR"}) {
            line(std::string(colour) + " BRIGHT_YELLOW BLUE");
        }
        for (int i = 0; i < 4; ++i) {
            // Language is block % 8 and index (block + i) % 128, so block 130 with i = 2 gives
            // MENUTEXT 2 4; the same language and index pairs repeat across blocks.
            line("MENUTEXT " + std::to_string(block % 8) + " " + std::to_string((block + i) % 128) +
                 R"( "Install $p from the $m, then run $r and $s")");
        }
        line(R"(MENUDETAIL 0 7 "Copies the game, with all its data, to your hard disk")");
        // This MENUDETAIL is written in lower case.
        line(R"(menudetail 3 7 "Kopiert das Spiel auf die Festplatte; siehe $v")");
        line("REM block " + n);
        line("");
    }
    return script;
}

void ReadTenThousandLineScript(benchmark::State& state) {
    // The script is written once into a temporary file and rewound before each timed read, so only
    // the reading is measured.
    FILE* script = std::tmpfile();
    const std::string text = TenThousandLines();
    std::fwrite(text.data(), 1, text.size(), script);
    // The reader's progress output goes nowhere while it is timed.
    std::fflush(stdout);
    // stdout is flushed before fd 1 is pointed at /dev/null and again before it is restored, so
    // output buffered on either side lands where it was written.
    const int saved_stdout = dup(1);
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, 1);
    char message[SCRIPT_MESSAGE_SIZE];
    int result = 0;
    for (auto _ : state) {
        std::rewind(script);
        // Results are OR-ed, so a non-zero return from any iteration survives to the check.
        result |= ReadInstallScriptFrom(script, message);
    }
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(null_device);
    close(saved_stdout);
    std::fclose(script);
    // The counts come from install_settings as the last read left them.
    if (result != 0 || install_settings.file_count != 1000 ||
        install_settings.directory_count != 1000 || install_settings.run_program_count != 250) {
        state.SkipWithError("the script was not read whole");
    }
    state.counters["lines"] = 10000;
}
BENCHMARK(ReadTenThousandLineScript)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
