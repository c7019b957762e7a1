/*
 * Runs the INSTALL.SET reader on a script written to a temporary file, and keeps its result, its
 * captured stdout and, only when it refuses, its message.
 */
#include "script_run.h"

#include "install/script/install_script.h"

#include <cstdio>
#include <gtest/gtest.h>

ScriptRun ReadScript(const std::string& script) {
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(script.data(), 1, script.size(), file);
    std::rewind(file);
    char message[SCRIPT_MESSAGE_SIZE] = "";
    testing::internal::CaptureStdout();
    ScriptRun run;
    run.result = ReadInstallScriptFrom(file, message);
    // Flushes stdout so output still buffered there reaches the capture.
    std::fflush(stdout);
    run.output = testing::internal::GetCapturedStdout();
    run.message = run.result == 0 ? "" : message;
    std::fclose(file);
    return run;
}

std::string DosLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}
