/*
 * Checks whether the terminal holds a screen's rows and columns, and waits until it does. `wait`
 * asks the terminal to grow, then loops: it redraws a notice whenever the terminal's size changes,
 * waits for input up to check_us, and polls keys. It ends the program if Esc is typed during the
 * wait. Keys typed before the wait stay queued for the program.
 */
#include "console/room.h"

#include "console/input.h"
#include "console/terminal_writer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform::room {
namespace {

// The longest wait between two size checks; a resize can also end the wait early.
constexpr uint64_t check_us = 100000;
constexpr uint8_t escape = 27;

std::string size_text(int rows, int columns) {
    return std::to_string(columns) + " x " + std::to_string(rows);
}

} // namespace

bool fits(int rows, int columns) {
    if (rows <= 0) {
        return true; // a blank screen fits any terminal
    }
    const terminal_writer::Size now = terminal_writer::size();
    if (now.rows <= 0 || now.columns <= 0) {
        return true; // no size known: nothing to wait for
    }
    return now.rows >= rows && now.columns >= columns;
}

void wait(int rows, int columns) {
    const terminal_writer::Size asked = terminal_writer::size();
    // The request never shrinks a dimension that already fits. Needing 25 x 80 on a 30 x 70
    // terminal asks for 30 rows and 80 columns.
    terminal_writer::request_size(std::max(rows, asked.rows), std::max(columns, asked.columns));
    // Only an Esc queued after this count ends the program, so keys typed earlier are not mistaken
    // for it.
    const size_t keys_before = input::keys_queued();
    // Starting at 0 x 0 makes the first pass draw the notice: an unknown size counts as fitting,
    // so the loop never runs with 0 x 0.
    terminal_writer::Size shown{0, 0};
    while (!fits(rows, columns)) {
        const terminal_writer::Size now = terminal_writer::size();
        if (now.rows != shown.rows || now.columns != shown.columns) {
            shown = now;
            terminal_writer::resized();
            terminal_writer::show_notice({
                "The screen needs " + size_text(rows, columns) + "; this terminal has " +
                    size_text(now.rows, now.columns) + ".",
                "Please enlarge the window. Esc leaves.",
            });
        }
        input::wait(check_us);
        input::poll();
        if (input::key_queued_since(keys_before, escape)) {
            terminal_writer::close();
            const std::string message = "The window stayed smaller than " +
                                        size_text(rows, columns) + "; the program ends.\n";
            if (write(STDERR_FILENO, message.data(), message.size()) < 0) {
                // Nothing more to tell.
            }
            // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
            std::exit(1);
        }
    }
    // The grid takes the new size and the next update repaints the screen over the notice.
    terminal_writer::resized();
}

} // namespace platform::room
