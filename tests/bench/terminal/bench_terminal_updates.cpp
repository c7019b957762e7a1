// Bytes sent to the terminal per screen update: the text screen runs in a
// pseudo-terminal and a progress bar is redrawn 10,000 times, each time
// through a whole-page copy as the installer does it. The clock is manual,
// 15 ms a frame, so the rate limit lets every update through.
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "platform/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int updates = 10000;
constexpr int bar_row = 12;
constexpr int bar_column = 10;
constexpr int bar_cells = 60;

int master_fd = -1;

size_t drain() {
    size_t total = 0;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(master_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return total;
        }
        total += static_cast<size_t>(n);
    }
}

struct Figures {
    double mean;
    size_t largest;
    size_t smallest;
};

// Redraws the page from `composed` `updates` times, changing it with
// `step` before each present.
template <typename Step> Figures run(std::vector<uint8_t>& composed, Step step) {
    uint8_t* page = linear(platform::memory::text_page);
    size_t total = 0;
    size_t largest = 0;
    size_t smallest = SIZE_MAX;
    for (int i = 0; i < updates; ++i) {
        step(i);
        std::memcpy(page, composed.data(), composed.size());
        platform::clock::advance_us(15000);
        platform::video::present();
        const size_t sent = drain();
        total += sent;
        largest = std::max(largest, sent);
        smallest = std::min(smallest, sent);
    }
    return {static_cast<double>(total) / updates, largest, smallest};
}

void set_cell(std::vector<uint8_t>& composed, int column, int row, uint8_t c, uint8_t a) {
    composed[static_cast<size_t>(row * 80 + column) * 2] = c;
    composed[static_cast<size_t>(row * 80 + column) * 2 + 1] = a;
}

} // namespace

int main() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave_fd = -1;
    if (openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(slave_fd, STDOUT_FILENO);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set before any thread of ours starts
    setenv("TERM", "xterm-256color", 1);
    const platform::Machine machine{{platform::Backends::Clock::manual,
                                     platform::Backends::Input::terminal,
                                     platform::Backends::AudioOutput::null}};

    REGS r{};
    r.w.ax = 0x0003;
    int386(0x10, &r, &r);
    r.w.ax = 0x0100;
    r.w.cx = 0x2020;
    int386(0x10, &r, &r);
    platform::clock::advance_us(15000);
    platform::video::present();
    const size_t first = drain();

    // An installer-like screen: shaded background, a framed panel, a bar.
    std::vector<uint8_t> composed(size_t{25} * 80 * 2);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            set_cell(composed, column, row, 0xB1, 0x17);
        }
    }
    for (int column = bar_column - 2; column < bar_column + bar_cells + 2; ++column) {
        for (int row = bar_row - 2; row <= bar_row + 2; ++row) {
            set_cell(composed, column, row, ' ', 0x70);
        }
    }
    for (int i = 0; i < bar_cells; ++i) {
        set_cell(composed, bar_column + i, bar_row, 0xB0, 0x70);
    }
    std::memcpy(linear(platform::memory::text_page), composed.data(), composed.size());
    platform::clock::advance_us(15000);
    platform::video::present();
    const size_t full_screen = drain();

    // One cell changes per update: the bar fills cell by cell, then empties.
    const Figures one_cell = run(composed, [&](int i) {
        const int cell = i % bar_cells;
        const bool filling = (i / bar_cells) % 2 == 0;
        set_cell(composed, bar_column + cell, bar_row, filling ? 0xDB : 0xB0, 0x70);
    });
    // A real copy: the bar grows by 1/10,000 each update (a cell every
    // 167 updates) and a percentage counts up beside it.
    const Figures progress = run(composed, [&](int i) {
        const int filled = (i + 1) * bar_cells / updates;
        for (int c = 0; c < bar_cells; ++c) {
            set_cell(composed, bar_column + c, bar_row, c < filled ? 0xDB : 0xB0, 0x70);
        }
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", (i + 1) * 100 / updates);
        for (int c = 0; c < 4; ++c) {
            set_cell(composed, bar_column + bar_cells - 4 + c, bar_row + 1,
                     static_cast<uint8_t>(percent[c]), 0x70);
        }
    });
    const Figures unchanged = run(composed, [](int) {});

    dup2(saved_stdout, STDOUT_FILENO);
    std::printf("terminal updates, %d each (bytes sent to the terminal):\n", updates);
    std::printf("  screen taken (clear):            %zu\n", first);
    std::printf("  full installer screen:           %zu\n", full_screen);
    std::printf("  one cell changed:   mean %6.1f  min %zu  max %zu\n", one_cell.mean,
                one_cell.smallest, one_cell.largest);
    std::printf("  progress bar + %%:   mean %6.1f  min %zu  max %zu\n", progress.mean,
                progress.smallest, progress.largest);
    std::printf("  nothing changed:    mean %6.1f  max %zu\n", unchanged.mean, unchanged.largest);
    const bool ok = one_cell.largest < 100 && one_cell.largest < full_screen / 10;
    std::printf("  one-cell update well under 100 bytes, never a repaint: %s\n", ok ? "yes" : "NO");
    // The screen is given back before the pseudo-terminal goes.
    r.w.ax = 0x0002;
    int386(0x10, &r, &r);
    return ok ? 0 : 1;
}
