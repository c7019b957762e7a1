#include "platform/memory.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace platform::memory {
namespace {

// DOS blocks are taken from first_free_segment upwards and never given back
// (the programs keep theirs until they end), so the arena is one rising mark.
struct Arena {
    std::mutex lock;
    uint32_t next_segment = first_free_segment;
    uint32_t paragraphs_allowed = end_of_dos_memory - first_free_segment;
};

Arena& arena() {
    static Arena instance;
    return instance;
}

std::array<uint8_t, mapped_size>& storage() {
    static std::array<uint8_t, mapped_size> bytes{};
    return bytes;
}

uint16_t read_word(uint32_t address) {
    const uint8_t* p = storage().data() + address;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void write_word(uint32_t address, uint16_t value) {
    uint8_t* p = storage().data() + address;
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

constexpr unsigned vector_count = 256;

} // namespace

void reset() {
    storage().fill(0);
    std::lock_guard guard(arena().lock);
    arena().next_segment = first_free_segment;
    arena().paragraphs_allowed = end_of_dos_memory - first_free_segment;
}

void limit_free_paragraphs(uint32_t paragraphs) {
    std::lock_guard guard(arena().lock);
    arena().paragraphs_allowed = paragraphs;
}

uint16_t allocate_dos_block(uint32_t paragraphs) {
    Arena& a = arena();
    std::lock_guard guard(a.lock);
    const uint32_t room = end_of_dos_memory - a.next_segment;
    // A request for nothing gets nothing: DOS refuses it as well.
    if (paragraphs == 0 || paragraphs > std::min(room, a.paragraphs_allowed)) {
        return 0;
    }
    const auto segment = static_cast<uint16_t>(a.next_segment);
    a.next_segment += paragraphs;
    a.paragraphs_allowed -= paragraphs;
    return segment;
}

uint32_t largest_free_paragraphs() {
    std::lock_guard guard(arena().lock);
    return std::min(end_of_dos_memory - arena().next_segment, arena().paragraphs_allowed);
}

uint16_t vector_segment(unsigned no) {
    return read_word((no % vector_count) * 4 + 2);
}

uint16_t vector_offset(unsigned no) {
    return read_word((no % vector_count) * 4);
}

void set_vector(unsigned no, uint16_t segment, uint16_t offset) {
    write_word((no % vector_count) * 4, offset);
    write_word((no % vector_count) * 4 + 2, segment);
}

} // namespace platform::memory

uint8_t* linear(uint32_t address) {
    if (address >= platform::memory::mapped_size) {
        return nullptr;
    }
    return platform::memory::storage().data() + address;
}
