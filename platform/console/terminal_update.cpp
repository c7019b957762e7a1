#include "console/terminal_update.h"

#include "platform/cp437.h"

#include <cstddef>
#include <curses.h>
#include <optional>
#include <term.h>
#include <utility>
#include <vector>

namespace platform::terminal_update {
namespace {

// Runs up to this many are written nearest first; a screen with more
// (a whole new screen) goes row by row, where little is to be won.
constexpr size_t nearest_first_limit = 8;
// A single-step capability (cuf1, cuu1 ...) is tried repeated up to this
// many times.
constexpr int repeat_limit = 4;

std::string expand(const std::string& cap, int a) {
    return cap.empty() ? std::string() : std::string(tiparm(cap.c_str(), a));
}

std::string expand(const std::string& cap, int a, int b) {
    return cap.empty() ? std::string() : std::string(tiparm(cap.c_str(), a, b));
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

void keep_shorter(std::optional<std::string>& best, std::string candidate) {
    if (!best || candidate.size() < best->size()) {
        best = std::move(candidate);
    }
}

// A step of `count` cells by a parameterised capability or its one-cell
// form repeated, whichever is shorter; none when the terminal has neither.
std::optional<std::string> step(const std::string& by_count, const std::string& by_one, int count) {
    std::optional<std::string> best;
    if (!by_count.empty()) {
        keep_shorter(best, expand(by_count, count));
    }
    if (!by_one.empty() && count <= repeat_limit) {
        keep_shorter(best, repeated(by_one, count));
    }
    return best;
}

// ESC [ digits and semicolons m, from `from` to the end of `s`.
bool is_sgr(const std::string& s, size_t from) {
    if (s.size() < from + 3 || s.compare(from, 2, "\x1b[") != 0 || s.back() != 'm') {
        return false;
    }
    for (size_t i = from + 2; i + 1 < s.size(); ++i) {
        if ((s[i] < '0' || s[i] > '9') && s[i] != ';') {
            return false;
        }
    }
    return true;
}

std::string sgr_parameters(const std::string& s, size_t from) {
    const std::string parameters = s.substr(from + 2, s.size() - from - 3);
    return parameters.empty() ? "0" : parameters;
}

// Appends `piece` to a pen change; an SGR sequence that follows another is
// joined to it ("ESC[36m ESC[40m" is "ESC[36;40m" to every terminal that
// reads ECMA-48).
void append_joined(std::string& change, const std::string& piece) {
    const size_t last = change.rfind("\x1b[");
    if (last != std::string::npos && is_sgr(change, last) && is_sgr(piece, 0)) {
        const std::string joined =
            "\x1b[" + sgr_parameters(change, last) + ";" + sgr_parameters(piece, 0) + "m";
        change.replace(last, std::string::npos, joined);
        return;
    }
    change += piece;
}

// The cursor's move to (column, row) by the terminal's capabilities alone.
std::string motion(const Capabilities& caps, const Drawn& drawn, int row, int column) {
    if (drawn.row == row && drawn.column == column) {
        return {};
    }
    std::optional<std::string> best;
    keep_shorter(best, expand(caps.cup, row, column));
    if (drawn.row < 0 || drawn.column < 0) {
        return *best;
    }
    // The row first (keeping the column, or losing it to a line feed that
    // the terminal's driver may turn into a new line), then the column.
    struct Vertical {
        std::string bytes;
        bool column_kept;
    };
    std::vector<Vertical> verticals;
    const int down_by = row - drawn.row;
    if (down_by == 0) {
        verticals.push_back({"", true});
    } else if (!caps.vpa.empty()) {
        verticals.push_back({expand(caps.vpa, row), true});
    }
    if (down_by < 0) {
        if (auto up = step(caps.cuu, caps.cuu1, -down_by)) {
            verticals.push_back({*up, true});
        }
    } else if (down_by > 0) {
        if (auto down = step(caps.cud, {}, down_by)) {
            verticals.push_back({*down, true});
        }
        if (!caps.cud1.empty() && down_by <= repeat_limit) {
            verticals.push_back(
                {repeated(caps.cud1, down_by), caps.cud1.find('\n') == std::string::npos});
        }
    }
    for (const Vertical& vertical : verticals) {
        std::optional<std::string> horizontal;
        const int right_by = column - drawn.column;
        if (vertical.column_kept && right_by == 0) {
            horizontal = std::string();
        } else if (vertical.column_kept && right_by > 0) {
            horizontal = step(caps.cuf, caps.cuf1, right_by);
        } else if (vertical.column_kept && right_by < 0) {
            horizontal = step(caps.cub, caps.cub1, -right_by);
        }
        if (!caps.hpa.empty()) {
            keep_shorter(horizontal, expand(caps.hpa, column));
        }
        if (!caps.cr.empty()) {
            if (column == 0) {
                keep_shorter(horizontal, caps.cr);
            } else if (auto right = step(caps.cuf, caps.cuf1, column)) {
                keep_shorter(horizontal, caps.cr + *right);
            }
        }
        if (horizontal) {
            keep_shorter(best, vertical.bytes + *horizontal);
        }
    }
    return *best;
}

size_t index(const Grid& grid, int row, int column) {
    return static_cast<size_t>(row) * static_cast<size_t>(grid.width) + static_cast<size_t>(column);
}

// Appends cells first..last of `row`: equal neighbours as one glyph and
// `rep` when that is shorter than the glyphs. Only an ASCII glyph is
// repeated: terminals differ on `rep` after a multi-byte glyph (tmux
// repeats ASCII alone, so a row of box lines would show one cell).
void put_cells(const Capabilities& caps, const Grid& grid, Drawn& drawn, int row, int first,
               int last, std::string& out) {
    // rep's first parameter is written as one byte: the glyph's.
    const std::string rep_probe = expand(caps.rep, 'x', 2);
    const bool rep_usable = !rep_probe.empty() && rep_probe[0] == 'x';
    for (int column = first; column <= last;) {
        const uint16_t cell = grid.wanted[index(grid, row, column)];
        int count = 1;
        while (column + count <= last && grid.wanted[index(grid, row, column + count)] == cell) {
            ++count;
        }
        set_pen(caps, drawn, pen_for(static_cast<uint8_t>(cell >> 8), caps.colours), out);
        std::string glyph;
        cp437::append_utf8(glyph, static_cast<uint8_t>(cell & 0xFF));
        std::string glyphs = repeated(glyph, count);
        if (rep_usable && count > 1 && glyph.size() == 1) {
            std::string repeat = glyph + expand(caps.rep, 'x', count).substr(1);
            if (repeat.size() < glyphs.size()) {
                glyphs = std::move(repeat);
            }
        }
        out += glyphs;
        column += count;
    }
    // The last column leaves the cursor where terminals differ.
    drawn.row = last + 1 < grid.width ? row : -1;
    drawn.column = last + 1 < grid.width ? last + 1 : -1;
}

// Appends the way to (column, row): the shortest motion, or the cells in
// between written again when they are fewer bytes. With `grid_to_mark`,
// cells written on the way are marked clean.
void reach(const Capabilities& caps, const Grid& grid, Drawn& drawn, int row, int column,
           std::string& out, Grid* grid_to_mark) {
    const std::string moved = motion(caps, drawn, row, column);
    const int from = drawn.column;
    if (drawn.row == row && from >= 0 && from < column &&
        static_cast<size_t>(column - from) < moved.size()) {
        Drawn through_drawn = drawn;
        std::string through;
        put_cells(caps, grid, through_drawn, row, from, column - 1, through);
        if (through.size() < moved.size()) {
            out += through;
            drawn = through_drawn;
            if (grid_to_mark != nullptr) {
                for (int c = from; c < column; ++c) {
                    grid_to_mark->dirty[index(grid, row, c)] = false;
                }
            }
            return;
        }
    }
    out += moved;
    drawn.row = row;
    drawn.column = column;
}

struct Run {
    int row;
    int first;
    int last;
};

// Drops the clean cells at either end of `run` (cells written on the way
// to another run); false once none is left.
bool trim(const Grid& grid, Run& run) {
    while (run.first <= run.last && !grid.dirty[index(grid, run.row, run.first)]) {
        ++run.first;
    }
    while (run.last >= run.first && !grid.dirty[index(grid, run.row, run.last)]) {
        --run.last;
    }
    return run.first <= run.last;
}

// The bytes it would take to reach `run` and set the pen for its first cell.
size_t cost_to_start(const Capabilities& caps, const Grid& grid, const Drawn& drawn,
                     const Run& run) {
    Drawn trial = drawn;
    std::string bytes;
    reach(caps, grid, trial, run.row, run.first, bytes, nullptr);
    const uint16_t cell = grid.wanted[index(grid, run.row, run.first)];
    set_pen(caps, trial, pen_for(static_cast<uint8_t>(cell >> 8), caps.colours), bytes);
    return bytes.size();
}

} // namespace

void set_pen(const Capabilities& caps, Drawn& drawn, const Pen& pen, std::string& out) {
    if (drawn.pen_known && drawn.pen == pen) {
        return;
    }
    std::string change;
    // A mode that must go off takes everything off first.
    if (!drawn.pen_known || (drawn.pen.bold && !pen.bold) || (drawn.pen.blink && !pen.blink) ||
        (drawn.pen.reverse && !pen.reverse)) {
        change = caps.sgr0;
        drawn.pen = Pen{};
        drawn.pen_known = true;
    }
    if (pen.bold && !drawn.pen.bold) {
        append_joined(change, caps.bold);
    }
    if (pen.blink && !drawn.pen.blink) {
        append_joined(change, caps.blink);
    }
    if (pen.reverse && !drawn.pen.reverse) {
        append_joined(change, caps.rev);
    }
    if (pen.fg != drawn.pen.fg && pen.fg >= 0) {
        append_joined(change, expand(caps.setaf, pen.fg));
    }
    if (pen.bg != drawn.pen.bg && pen.bg >= 0) {
        append_joined(change, expand(caps.setab, pen.bg));
    }
    drawn.pen = pen;
    out += change;
}

void move(const Capabilities& caps, Drawn& drawn, int row, int column, std::string& out) {
    out += motion(caps, drawn, row, column);
    drawn.row = row;
    drawn.column = column;
}

void compose(const Capabilities& caps, Grid& grid, Drawn& drawn, std::string& out) {
    std::vector<Run> runs;
    for (int row = 0; row < grid.height; ++row) {
        for (int column = 0; column < grid.width; ++column) {
            if (!grid.dirty[index(grid, row, column)]) {
                continue;
            }
            if (!runs.empty() && runs.back().row == row && runs.back().last == column - 1) {
                runs.back().last = column;
            } else {
                runs.push_back({row, column, column});
            }
        }
    }
    const bool nearest_first = runs.size() <= nearest_first_limit;
    std::vector<bool> done(runs.size(), false);
    for (size_t left = runs.size(); left > 0;) {
        std::optional<size_t> chosen;
        size_t chosen_cost = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (done[i]) {
                continue;
            }
            if (!trim(grid, runs[i])) {
                done[i] = true;
                --left;
                continue;
            }
            if (!nearest_first) {
                chosen = i;
                break;
            }
            const size_t cost = cost_to_start(caps, grid, drawn, runs[i]);
            if (!chosen || cost < chosen_cost) {
                chosen = i;
                chosen_cost = cost;
            }
        }
        if (!chosen) {
            break;
        }
        const Run run = runs[*chosen];
        reach(caps, grid, drawn, run.row, run.first, out, &grid);
        put_cells(caps, grid, drawn, run.row, run.first, run.last, out);
        for (int column = run.first; column <= run.last; ++column) {
            grid.dirty[index(grid, run.row, column)] = false;
        }
        done[*chosen] = true;
        --left;
    }
}

} // namespace platform::terminal_update
