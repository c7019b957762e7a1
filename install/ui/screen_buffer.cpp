// The ScreenBuffer and the primitives that write into it.
#include "install/ui/screen.h"
#include "platform/memory.h"
#include "platform/video.h"

#include <cstring>

static_assert(sizeof(TextCell) == 2, "a cell is a character byte and an attribute byte");

TextCell ScreenBuffer[SCREEN_CELLS];

const char blank_line[SCREEN_COLUMNS + 1] =
    "                                                                                ";

const char background_line[SCREEN_COLUMNS + 1] =
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1"
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1"
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1"
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1";

static void PutCell(uint32_t cell, uint8_t character, uint8_t attribute) {
    ScreenBuffer[cell].character = character;
    ScreenBuffer[cell].attribute = attribute;
}

void PresentScreen() {
    std::memcpy(linear(platform::memory::text_page), ScreenBuffer, sizeof ScreenBuffer);
}

bool ScreenWanted() {
    return platform::video::update_due();
}

// Writes up to the cell before `end`. The column is counted from the row's
// start and may pass 79: the cell index then lies in a following row, and
// since 80 is a multiple of 8 the tab stops stay where they are on each row.
static void DrawTextUpTo(uint32_t column, uint32_t row, uint8_t attribute, const char* text,
                         uint32_t end) {
    const uint32_t row_start = row * SCREEN_COLUMNS;
    for (const char* p = text; *p != '\0'; ++p) {
        if (row_start + column >= end) {
            return;
        }
        if (*p == '\t') {
            column = (column + 8) & ~7u;
        } else {
            PutCell(row_start + column, static_cast<uint8_t>(*p), attribute);
            ++column;
        }
    }
}

void DrawText(uint16_t column, uint16_t row, uint8_t attribute, const char* text) {
    DrawTextUpTo(column, row, attribute, text, SCREEN_CELLS);
}

void DrawTextInRow(uint16_t column, uint16_t row, uint8_t attribute, const char* text) {
    if (row >= SCREEN_ROWS) {
        return;
    }
    DrawTextUpTo(column, row, attribute, text, (row + 1u) * SCREEN_COLUMNS);
}

void DrawCentredIn(uint16_t column, uint16_t width, uint16_t row, const char* text,
                   uint8_t attribute) {
    const size_t length = std::strlen(text);
    // A text wider than its field is cut to the field rather than started
    // before it.
    const uint32_t n = length < width ? static_cast<uint32_t>(length) : width;
    const uint32_t first = row * uint32_t{SCREEN_COLUMNS} + column + (width - n) / 2;
    for (uint32_t i = 0; i < n && first + i < SCREEN_CELLS; ++i) {
        PutCell(first + i, static_cast<uint8_t>(text[i]), attribute);
    }
}

void DrawCentred(uint16_t row, const char* text, uint8_t attribute) {
    DrawCentredIn(0, SCREEN_COLUMNS, row, text, attribute);
}

// A frame cell; one off the screen is dropped rather than wrapped into the
// next row.
static void PutFrameCell(uint32_t column, uint32_t row, uint8_t character, uint8_t attribute) {
    if (column < SCREEN_COLUMNS && row < SCREEN_ROWS) {
        PutCell(row * SCREEN_COLUMNS + column, character, attribute);
    }
}

void DrawBox(uint16_t column, uint16_t row, uint16_t width, uint16_t height,
             uint8_t frame_attribute, const char* title, uint8_t title_attribute) {
    if (width == 0 || height == 0) {
        return;
    }
    const uint32_t right = column + width - 1u;
    const uint32_t bottom = row + height - 1u;
    for (uint32_t c = column; c <= right; ++c) {
        PutFrameCell(c, row, 0xC4, frame_attribute);
        PutFrameCell(c, bottom, 0xC4, frame_attribute);
    }
    for (uint32_t r = row; r <= bottom; ++r) {
        PutFrameCell(column, r, 0xB3, frame_attribute);
        PutFrameCell(right, r, 0xB3, frame_attribute);
    }
    PutFrameCell(column, row, 0xDA, frame_attribute);
    PutFrameCell(right, row, 0xBF, frame_attribute);
    PutFrameCell(right, bottom, 0xD9, frame_attribute);
    PutFrameCell(column, bottom, 0xC0, frame_attribute);
    if (column < SCREEN_COLUMNS) {
        const uint16_t on_screen = static_cast<uint16_t>(
            width < SCREEN_COLUMNS - column ? width : SCREEN_COLUMNS - column);
        DrawCentredIn(column, on_screen, row, title, title_attribute);
    }
}
