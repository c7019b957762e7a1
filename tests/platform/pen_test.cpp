// How attributes look on terminals with 16, 8 and no colours: a highlight
// and the plain text beside it stay apart in each.
#include "console/pen.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using platform::Pen;
using platform::pen_for;

std::string describe(const Pen& p) {
    char text[96];
    std::snprintf(text, sizeof text, "fg %d bg %d%s%s%s", p.fg, p.bg, p.bold ? " bold" : "",
                  p.blink ? " blink" : "", p.reverse ? " reverse" : "");
    return text;
}

TEST(Pen, AHighlightNeverLooksLikeThePlainTextBesideIt) {
    const struct {
        const char* what;
        uint8_t plain;
        uint8_t marked;
    } pairs[] = {
        {"player: a name and the file highlight", 0x07, 0x70},
        {"player: the grid and its help lines", 0x07, 0x60},
        {"installer: a menu item and the highlighted one", 0x17, 0x3F},
    };
    for (int colours : {16, 8, 0}) {
        for (const auto& p : pairs) {
            // Boldness alone is too faint a mark: many terminals draw it
            // only a shade brighter.
            const Pen plain = pen_for(p.plain, colours);
            const Pen marked = pen_for(p.marked, colours);
            EXPECT_TRUE(plain.fg != marked.fg || plain.bg != marked.bg ||
                        plain.reverse != marked.reverse)
                << p.what << " with " << colours << " colours: both "
                << describe(pen_for(p.plain, colours));
        }
    }
}

TEST(Pen, EachDepthShowsTheColoursItHas) {
    const struct {
        uint8_t attribute;
        int colours;
        Pen pen;
    } cases[] = {
        {0x07, 16, {7, 0, false, false, false}},
        {0x1F, 16, {15, 4, false, false, false}},
        {0x3E, 16, {11, 6, false, false, false}},
        {0x1F, 8, {7, 4, true, false, false}},
        {0x3E, 8, {3, 6, true, false, false}},
        {0x9E, 8, {3, 4, true, true, false}}, // bit 7: blink, base background
        {0x07, 0, {-1, -1, false, false, false}},
        {0x70, 0, {-1, -1, false, false, true}},
        {0x17, 0, {-1, -1, false, false, false}}, // blue is dark
        {0x3F, 0, {-1, -1, true, false, true}},   // cyan is light
        {0x4F, 0, {-1, -1, true, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pen_for(c.attribute, c.colours), c.pen)
            << std::hex << "attribute 0x" << int{c.attribute} << std::dec << " with " << c.colours
            << " colours: " << describe(pen_for(c.attribute, c.colours));
    }
}

} // namespace
