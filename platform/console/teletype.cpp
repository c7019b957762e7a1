/*
 * Writes console bytes into the text page at the cursor, the way the BIOS teletype does, and keeps
 * the last transcript_limit bytes in the machine's teletype part. The cursor is first clamped onto
 * the page. CR, LF, backspace and bell act on the cursor or the speaker. Any other byte replaces a
 * cell's character, then moves the cursor right, or wraps it to the next line. A line feed on the
 * bottom row scrolls the page up.
 */
#include "console/teletype.h"

#include "audio/speaker.h"
#include "console/screen.h"
#include "machine/parts.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace platform::teletype {
namespace {

constexpr size_t transcript_limit = 4096;
constexpr uint8_t scroll_attribute = 0x07;

} // namespace

struct State {
    // What the teletype wrote, its last transcript_limit bytes.
    std::string text_written;
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

std::string& record() {
    return machine().parts().teletype->text_written;
}

// Each row is copied one row up as columns x 2 bytes (character and attribute), then the bottom
// row is blanked in attribute 7.
void scroll_up() {
    const int rows = video::rows();
    for (int row = 1; row < rows; ++row) {
        std::memmove(screen::cell(0, row - 1), screen::cell(0, row), size_t{video::columns} * 2);
    }
    for (int column = 0; column < video::columns; ++column) {
        uint8_t* c = screen::cell(column, rows - 1);
        c[0] = ' ';
        c[1] = scroll_attribute;
    }
}

void line_feed(int column, int row) {
    // On the bottom row the page scrolls and the cursor stays on that row; the column is kept in
    // both cases.
    if (row + 1 >= video::rows()) {
        scroll_up();
        screen::set_cursor_position(column, video::rows() - 1);
    } else {
        screen::set_cursor_position(column, row + 1);
    }
}

} // namespace

void write(uint8_t character) {
    std::string& text = record();
    // Control bytes are recorded too, so the transcript replays line breaks. At 4097 bytes the
    // oldest byte is dropped.
    text += static_cast<char>(character);
    if (text.size() > transcript_limit) {
        text.erase(0, text.size() - transcript_limit);
    }

    const int rows = video::rows();
    // A cursor moved off the page writes from its nearest corner.
    const int column = std::min(std::max(screen::cursor_column(), 0), video::columns - 1);
    const int row = std::min(std::max(screen::cursor_row(), 0), rows - 1);
    switch (character) {
    case '\r':
        screen::set_cursor_position(0, row);
        break;
    case '\n':
        line_feed(column, row);
        break;
    case '\b':
        // Backspace stops at column 0; it never goes back to the row above.
        screen::set_cursor_position(column > 0 ? column - 1 : 0, row);
        break;
    case '\a':
        speaker::ring();
        break;
    default:
        // The character only; the cell keeps its attribute.
        screen::cell(column, row)[0] = character;
        if (column + 1 < video::columns) {
            screen::set_cursor_position(column + 1, row);
        } else {
            // A character in the last column (79 of 80) wraps the cursor to column 0 of the next
            // row, scrolling on the bottom row.
            line_feed(0, row);
        }
        break;
    }
}

const std::string& transcript() {
    return record();
}

} // namespace platform::teletype

namespace platform {

template <> void Discard<teletype::State>::operator()(teletype::State* state) const {
    delete state;
}

} // namespace platform
