#include "install/script/fields.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(IsFieldSeparator, ControlBytesSpaceAndCommaOnly) {
    struct Case {
        char byte;
        bool separator;
    };
    const Case cases[] = {
        {'\0', true}, {'\x01', true},  {'\t', true},    {'\r', true},    {'\x1a', true},
        {' ', true},  {',', true},     {'!', false},    {'"', false},    {'A', false},
        {';', false}, {'\x7f', false}, {'\x80', false}, {'\xa0', false}, {'\xff', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFieldSeparator(c.byte), c.separator)
            << "byte 0x" << std::hex << (static_cast<unsigned>(c.byte) & 0xFF);
    }
}

struct FieldCase {
    std::string line;
    int n;
    std::string field;  // CopyField
    std::string quoted; // CopyQuotedField
    ptrdiff_t offset;   // SkipFields, from the start of the line
};

class FieldTable : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, SkipCopyAndQuotedCopyAgree) {
    const FieldCase& c = GetParam();
    char line[SCRIPT_FIELD_SIZE];
    ASSERT_LT(c.line.size(), sizeof line);
    c.line.copy(line, c.line.size());
    line[c.line.size()] = '\0';
    const std::string before(line);
    char out[SCRIPT_FIELD_SIZE];

    EXPECT_EQ(SkipFields(c.n, line) - line, c.offset) << "line: " << c.line << ", field " << c.n;
    CopyField(c.n, line, out);
    EXPECT_EQ(std::string(out), c.field) << "line: " << c.line << ", field " << c.n;
    CopyQuotedField(c.n, line, out);
    EXPECT_EQ(std::string(out), c.quoted) << "line: " << c.line << ", field " << c.n;
    EXPECT_EQ(std::string(line), before) << "the parsers changed the line";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldTable,
    testing::Values(
        // A comma, spaces and runs of both make one gap.
        FieldCase{"A,B  C", 0, "A", "A", 0}, FieldCase{"A,B  C", 1, "B", "B", 2},
        FieldCase{"A,B  C", 2, "C", "C", 5}, FieldCase{"A, ,B", 1, "B", "B", 4},
        // No empty field between two commas.
        FieldCase{"X ,, Y", 1, "Y", "Y", 5}, FieldCase{"X ,, Y", 2, "", "", 6},
        // Quoted spans keep separators; CopyField keeps the quotes.
        FieldCase{R"(MENUTEXT 0 5 "Hello, world")", 1, "0", "0", 9},
        FieldCase{R"(MENUTEXT 0 5 "Hello, world")", 3, R"("Hello, world")", "Hello, world", 13},
        FieldCase{R"(MENUTEXT 0 5 "Hello, world" tail)", 4, "tail", "tail", 28},
        FieldCase{R"(T "")", 1, R"("")", "", 2},
        // Only the first quoted span survives a quoted copy.
        FieldCase{R"(T "ab"cd"e f" g)", 1, R"("ab"cd"e f")", "ab", 2},
        FieldCase{R"(T a"b c"d e)", 1, R"(a"b c"d)", R"(a"b c"d)", 2},
        FieldCase{R"(T a"b c"d e)", 2, "e", "e", 10},
        // An unclosed quote runs to the end of the line.
        FieldCase{R"(T "open, rest)", 1, R"("open, rest)", "open, rest", 2},
        FieldCase{R"(T "open, rest)", 2, "", "", 13}, FieldCase{R"(T ")", 1, R"(")", "", 2},
        // A line that starts with a separator has an empty field 0.
        FieldCase{" lead", 0, "", "", 0}, FieldCase{" lead", 1, "lead", "lead", 1},
        FieldCase{"\x1aMENUTEXT", 0, "", "", 0},
        // Fields past the last one are empty, at the end of the line.
        FieldCase{"ONE", 1, "", "", 3}, FieldCase{"ONE  ", 1, "", "", 5},
        FieldCase{"ONE TWO", 255, "", "", 7}, FieldCase{"", 0, "", "", 0},
        FieldCase{"", 3, "", "", 0},
        // Bytes from 0x80 up belong to fields.
        FieldCase{"\xe9\xe8 \xff", 1, "\xff", "\xff", 3}));

TEST(CopyField, LongestFieldOfALineFitsTheFieldBuffer) {
    std::string text(SCRIPT_FIELD_SIZE - 1, 'w');
    char out[SCRIPT_FIELD_SIZE];
    CopyField(0, text.c_str(), out);
    EXPECT_EQ(std::string(out), text);
}

TEST(ParseNumberField, DecimalHexAndMinusOne) {
    struct Case {
        std::string field;
        int32_t value;
    };
    const Case cases[] = {
        {"255", 255},
        {"0xff", 255},
        {"0XFF", 255},
        {"0x1F", 31},
        {"5x1F", 31},
        {"0x", 0},
        {"0x1g", 1},
        {"-1", -1},
        {"-12", -1},
        {"-1x", -1},
        {"-5", 0},
        {"-", 0},
        {"word", 0},
        {R"("255")", 0},
        {"12abc", 12},
        {"0", 0},
        {"x", 0},
        {"7", 7},
        {"", 0},
        {"007", 7},
        {"4294967295", -1},
        {"4294967296", 0},
        {"0xFFFFFFFF", -1},
        {"0x100000001", 1},
        {"2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        const std::string line = "CMD " + c.field + " after";
        EXPECT_EQ(ParseNumberField(1, line.c_str()), c.value) << "field: " << c.field;
    }
}

TEST(ParseNumberField, MissingFieldIsZero) {
    EXPECT_EQ(ParseNumberField(3, "FILENAME 1"), 0);
}

} // namespace
