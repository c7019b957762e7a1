#include "install/script/script_line.h"

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every line ReadScriptLine gives until the end of the file, read the way the
// script reader does: the end-of-file test comes after each call.
std::vector<std::string> ReadAllLines(const std::string& bytes) {
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    std::vector<std::string> lines;
    char line[SCRIPT_LINE_SIZE];
    while (!std::feof(file)) {
        ReadScriptLine(line, file);
        lines.emplace_back(line);
    }
    std::fclose(file);
    return lines;
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

class ReadScriptLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(ReadScriptLineTable, SplitsAtEveryLineEnding) {
    const LineCase& c = GetParam();
    EXPECT_THAT(ReadAllLines(c.bytes), testing::ElementsAreArray(c.lines))
        << "input: " << testing::PrintToString(c.bytes);
}

const std::string long_line(600, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadScriptLineTable,
    testing::Values(
        // CR LF after the last line: one more, empty line.
        LineCase{"A\r\nB\r\n", {"A", "B", ""}},
        // No line break after the last line: it comes whole, nothing after it.
        LineCase{"A\r\nB", {"A", "B"}}, LineCase{"A\rB\r", {"A", "B", ""}},
        // LF alone and CR alone end a line as CR LF does, in any mixture.
        LineCase{"A\nB\nC\n", {"A", "B", "C", ""}}, LineCase{"", {""}},
        LineCase{"\r\n\r\n", {"", "", ""}}, LineCase{"\n\rX", {"", "", "X"}},
        LineCase{"A\r\nB\nC\rD", {"A", "B", "C", "D"}}, LineCase{"A\r\r\nB", {"A", "", "B"}},
        LineCase{"A\r", {"A", ""}},
        // Ctrl-Z and bytes from 0x80 up are ordinary characters.
        LineCase{"\x1a\r\n", {"\x1a", ""}}, LineCase{"\xe9t\xe9\xfe", {"\xe9t\xe9\xfe"}},
        // The longest line fits whole.
        LineCase{std::string(511, 'y') + "\rZ", {std::string(511, 'y'), "Z"}},
        // A longer line is cut at 511 characters; its tail never becomes a line.
        LineCase{long_line + "\r\nNEXT", {std::string(511, 'x'), "NEXT"}},
        LineCase{long_line, {std::string(511, 'x')}}));

} // namespace
