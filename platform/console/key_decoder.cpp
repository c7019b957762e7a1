#include "console/key_decoder.h"

#include "platform/cp437.h"

#include <cstdlib>
#include <vector>

namespace platform::keys {
namespace {

constexpr uint8_t escape = 0x1B;
// Longer than any sequence a terminal sends for a key or a mouse report.
constexpr size_t longest_sequence = 32;

std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
            if (value > 1000000) {
                value = 1000000;
            }
        } else if (c == ';') {
            out.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    out.push_back(any ? value : 0);
    return out;
}

// The key of a "CSI n ~" sequence.
int tilde_key(int n) {
    switch (n) {
    case 1:
    case 7:
        return scan::home;
    case 2:
        return scan::insert;
    case 3:
        return scan::del;
    case 4:
    case 8:
        return scan::end;
    case 5:
        return scan::page_up;
    case 6:
        return scan::page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return scan::f1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return scan::f1 + 5 + (n - 17);
    case 23:
        return scan::f11;
    case 24:
        return scan::f12;
    default:
        return -1;
    }
}

// The key of a final letter (CSI or SS3): cursor keys, Home, End, F1-F4.
int letter_key(char final_byte) {
    switch (final_byte) {
    case 'A':
        return scan::up;
    case 'B':
        return scan::down;
    case 'C':
        return scan::right;
    case 'D':
        return scan::left;
    case 'H':
        return scan::home;
    case 'F':
        return scan::end;
    case 'P':
        return scan::f1;
    case 'Q':
        return scan::f1 + 1;
    case 'R':
        return scan::f1 + 2;
    case 'S':
        return scan::f1 + 3;
    default:
        return -1;
    }
}

} // namespace

void Decoder::extended(uint8_t scan_code) {
    keys.push_back(0);
    keys.push_back(scan_code);
}

void Decoder::sequence_done() {
    pending_.clear();
}

void Decoder::feed(uint8_t byte, uint64_t now_us) {
    if (pending_.empty()) {
        if (byte == escape) {
            pending_.assign(1, static_cast<char>(escape));
            pending_since_us_ = now_us;
            return;
        }
        plain(byte);
        return;
    }
    pending_ += static_cast<char>(byte);
    const size_t n = pending_.size();
    if (n == 2) {
        if (byte == '[' || byte == 'O') {
            return;
        }
        // Esc and then something that starts no sequence: two keys (this is
        // also how Alt with a key arrives).
        sequence_done();
        keys.push_back(escape);
        feed(byte, now_us);
        return;
    }
    if (pending_[1] == 'O') {
        const int key = letter_key(static_cast<char>(byte));
        if (key >= 0) {
            extended(static_cast<uint8_t>(key));
        }
        sequence_done();
        return;
    }
    // CSI. The Linux console sends F1-F5 as Esc [ [ A..E.
    if (pending_[2] == '[') {
        if (n == 4) {
            if (byte >= 'A' && byte <= 'E') {
                extended(static_cast<uint8_t>(scan::f1 + (byte - 'A')));
            }
            sequence_done();
        }
        return;
    }
    // An old-style mouse report (Esc [ M and three bytes) is read and dropped.
    if (pending_[2] == 'M' && n == 3) {
        return;
    }
    if (pending_.size() > 3 && pending_[2] == 'M') {
        if (n == 6) {
            sequence_done();
        }
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        const std::string params = pending_.substr(2, n - 3);
        sequence_done();
        csi(params, static_cast<char>(byte));
        return;
    }
    if (byte < 0x20 || byte > 0x3F || n > longest_sequence) {
        sequence_done(); // not a sequence any terminal sends: dropped
    }
}

void Decoder::csi(const std::string& params, char final_byte) {
    if (!params.empty() && params[0] == '<') {
        if (final_byte != 'M' && final_byte != 'm') {
            return;
        }
        const std::vector<int> v = numbers(params.substr(1));
        if (v.size() != 3 || v[1] < 1 || v[2] < 1) {
            return;
        }
        mouse.push_back(MouseReport{v[0], v[1] - 1, v[2] - 1, final_byte == 'm'});
        return;
    }
    if (final_byte == '~') {
        const int key = tilde_key(numbers(params)[0]);
        if (key >= 0) {
            extended(static_cast<uint8_t>(key));
        }
        return;
    }
    if (final_byte == 'Z') {
        extended(scan::shift_tab);
        return;
    }
    const int key = letter_key(final_byte);
    if (key >= 0) {
        extended(static_cast<uint8_t>(key));
    }
}

void Decoder::plain(uint8_t byte) {
    if (utf8_needed_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
            if (--utf8_needed_ == 0) {
                // A character the PC has no glyph for cannot be typed.
                const int pc = cp437::from_unicode(utf8_value_);
                if (pc >= 0x80) {
                    keys.push_back(static_cast<uint8_t>(pc));
                }
            }
            return;
        }
        utf8_needed_ = 0; // broken sequence: start afresh with this byte
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        utf8_needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        utf8_value_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
        return;
    }
    switch (byte) {
    case 0x7F:
        keys.push_back(8);
        break; // Backspace
    case '\n':
        keys.push_back(13);
        break; // Enter, as a line end from a script
    default:
        keys.push_back(byte);
        break;
    }
}

void Decoder::expire(uint64_t now_us) {
    if (pending_.empty() || now_us - pending_since_us_ < lone_escape_us) {
        return;
    }
    // Esc alone; what followed it (an unfinished sequence) was typed keys.
    const std::string rest = pending_.substr(1);
    sequence_done();
    keys.push_back(escape);
    for (char c : rest) {
        plain(static_cast<uint8_t>(c));
    }
}

std::optional<uint64_t> Decoder::deadline_us() const {
    if (pending_.empty()) {
        return std::nullopt;
    }
    return pending_since_us_ + lone_escape_us;
}

} // namespace platform::keys
