/*
 * Checks the decoder that turns terminal input into DOS key values: bytes go in one at a time
 * through feed(), keys come out in `keys` and SGR mouse reports in `mouse`. An Escape that may
 * still start a sequence is held until expire() reaches its deadline, which deadline_us() reports.
 * Extended keys arrive as two values, a zero and then a code.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::keys::Decoder;
using platform::keys::lone_escape_us;

// Every byte is fed at time 0, so a sequence still unfinished has its deadline at lone_escape_us.
// With the default expire_at_us of 0 that deadline has not come, and the held bytes are left out
// of the result. Passing lone_escape_us flushes them.
std::vector<int> keys_of(const std::string& bytes, uint64_t expire_at_us = 0) {
    Decoder d;
    for (char c : bytes) {
        // The cast to uint8_t keeps UTF-8 bytes above 0x7F from reaching feed() as negative
        // values.
        d.feed(static_cast<uint8_t>(c), 0);
    }
    d.expire(expire_at_us);
    return {d.keys.begin(), d.keys.end()};
}

TEST(KeyDecoder, TerminalSequencesBecomeDosKeys) {
    struct Case {
        const char* bytes;
        std::vector<int> keys;
    };
    // Different spellings of one key give the same pair: CSI and SS3 forms, or a modifier
    // parameter such as 1;5. Unknown sequences and mouse reports give no key, but the byte after
    // them still does. An Escape followed by a byte that starts no sequence gives 27 at once, with
    // no timeout.
    const Case cases[] = {
        {"a", {'a'}},
        {"\r", {13}},
        {"\n", {13}},
        {"\x7f", {8}},
        {"\b", {8}},
        {"\t", {9}},
        {"\x1b[A", {0, 0x48}},
        {"\x1bOA", {0, 0x48}},
        {"\x1b[B", {0, 0x50}},
        {"\x1b[C", {0, 0x4D}},
        {"\x1b[D", {0, 0x4B}},
        {"\x1b[1;5D", {0, 0x4B}},
        {"\x1b[H", {0, 0x47}},
        {"\x1bOH", {0, 0x47}},
        {"\x1b[1~", {0, 0x47}},
        {"\x1b[F", {0, 0x4F}},
        {"\x1b[4~", {0, 0x4F}},
        {"\x1b[2~", {0, 0x52}},
        {"\x1b[3~", {0, 0x53}},
        {"\x1b[5~", {0, 0x49}},
        {"\x1b[6~", {0, 0x51}},
        {"\x1bOP", {0, 0x3B}},
        {"\x1bOS", {0, 0x3E}},
        {"\x1b[[A", {0, 0x3B}},
        {"\x1b[15~", {0, 0x3F}},
        {"\x1b[21~", {0, 0x44}},
        {"\x1b[23~", {0, 0x85}},
        {"\x1b[24~", {0, 0x86}},
        {"\x1b[Z", {0, 0x0F}},
        {"\xc3\xa9", {0x82}},     // é
        {"\xe2\x96\x92", {0xB1}}, // ▒
        {"\xe2\x82\xac", {}},     // € has no PC glyph
        {"\x1b[99~", {}},         // unknown: dropped
        {"\x1b[M !!x", {'x'}},    // old-style mouse report: dropped
        {"\x1bx", {27, 'x'}},     // Esc, then a key (Alt+x)
        {"\x1b\x1b[A", {27, 0, 0x48}},
        {"\x1b[<0;5;3Mq", {'q'}}, // mouse reports are not keys
    };
    // PrintToString shows the escape bytes, so a failure names its case.
    for (const Case& c : cases) {
        EXPECT_EQ(keys_of(c.bytes), c.keys) << "bytes: " << testing::PrintToString(c.bytes);
    }
}

// The Escape fed at 1000 is still held one microsecond before 1000 + lone_escape_us. At that exact
// time it becomes 27, so the deadline counts as reached when expire() is given it, and afterwards
// no deadline remains.
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
    Decoder d;
    d.feed(0x1B, 1000);
    d.expire(1000 + lone_escape_us - 1);
    EXPECT_TRUE(d.keys.empty()) << "a sequence may still follow";
    ASSERT_TRUE(d.deadline_us().has_value());
    EXPECT_EQ(*d.deadline_us(), 1000 + lone_escape_us);
    d.expire(1000 + lone_escape_us);
    EXPECT_EQ(std::vector<int>(d.keys.begin(), d.keys.end()), std::vector<int>{27});
    EXPECT_FALSE(d.deadline_us().has_value());
}

// Once the timeout passes, the bytes of a bare introducer come back as the keys typed: 27 and then
// '[' or 'O'.
TEST(KeyDecoder, UnfinishedSequenceBecomesTypedKeys) {
    EXPECT_EQ(keys_of("\x1b[", lone_escape_us), (std::vector<int>{27, '['}));
    EXPECT_EQ(keys_of("\x1bO", lone_escape_us), (std::vector<int>{27, 'O'}));
}

// The report coordinates are counted from 1 and the stored ones from 0: 35;11;6 gives column 10
// and row 5, and 2;1;1 gives column 0. A final 'M' is a press and 'm' a release.
TEST(KeyDecoder, SgrMouseReports) {
    Decoder d;
    for (char c : std::string("\x1b[<35;11;6M\x1b[<0;4;2M\x1b[<0;4;2m\x1b[<2;1;1M")) {
        d.feed(static_cast<uint8_t>(c), 0);
    }
    ASSERT_EQ(d.mouse.size(), 4u);
    EXPECT_EQ(d.mouse[0].code, 35);
    EXPECT_EQ(d.mouse[0].column, 10);
    EXPECT_EQ(d.mouse[0].row, 5);
    EXPECT_FALSE(d.mouse[1].release);
    EXPECT_TRUE(d.mouse[2].release);
    EXPECT_EQ(d.mouse[3].code, 2);
    EXPECT_EQ(d.mouse[3].column, 0);
    EXPECT_TRUE(d.keys.empty());
}

// The cases are a column of 0, too few fields, too many fields and a wrong final byte. Each yields
// no mouse event and no key, and the final 'x' is swallowed with the report.
TEST(KeyDecoder, MalformedMouseReportsAreDropped) {
    const char* cases[] = {"\x1b[<0;0;5M", "\x1b[<0;5M", "\x1b[<0;5;5;5M", "\x1b[<0;5;5x"};
    for (const char* bytes : cases) {
        Decoder d;
        for (const char* p = bytes; *p != '\0'; ++p) {
            d.feed(static_cast<uint8_t>(*p), 0);
        }
        EXPECT_TRUE(d.mouse.empty()) << testing::PrintToString(bytes);
        EXPECT_TRUE(d.keys.empty()) << testing::PrintToString(bytes);
    }
}

// A hundred parameter digits are more than one sequence may hold. The test checks only that
// decoding recovers, so 'q' is the last key; whatever comes before it is not checked.
TEST(KeyDecoder, OverlongSequenceIsDroppedWithoutGrowing) {
    std::string bytes = "\x1b[";
    bytes += std::string(100, '1');
    bytes += "Aq";
    const std::vector<int> keys = keys_of(bytes);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), 'q');
}

} // namespace
