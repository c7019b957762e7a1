#include "platform/memory.h"

#include "machine/parts.h"
#include "machine/pic.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>

static_assert(std::endian::native == std::endian::little,
              "DOS memory is read and written in the host's byte order");

namespace platform::memory {
namespace {

constexpr unsigned vector_count = 256;

// DOS blocks are taken from first_free_segment upwards and never given back
// (the programs keep theirs until they end), so the arena is one rising mark.
struct Arena {
    std::mutex lock;
    uint32_t next_segment = first_free_segment;
    uint32_t paragraphs_allowed = end_of_dos_memory - first_free_segment;
};

// The memory chips: one array for the life of the process, at one address,
// since a program may take a pointer into it before its machine is made (the
// player's `screen = linear(0xB8000)` among its program-wide variables), as
// a DOS program's far pointer to B800:0000 holds from before main. The
// machine that is running owns what is in it: each one finds it zeroed at
// power-on. Aligned so that each entry of the real-mode vector table is one
// 32-bit word that a change replaces whole.
alignas(4) std::array<uint8_t, mapped_size> chips{};
// Whether a machine has run on the chips yet. The process's first machine
// finds them as the program was loaded, zero and not yet in memory: zeroing
// them again would bring all of them in (a megabyte) where a program uses a
// few pages.
bool chips_used = false;

} // namespace

// Power-on: zeroed, the vector table empty, every DOS block free and no
// allocation limit.
struct State {
    State() {
        if (chips_used) {
            chips.fill(0);
        }
        chips_used = true;
    }
    Arena arena;
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

Arena& arena() {
    return machine().parts().memory->arena;
}

std::array<uint8_t, mapped_size>& storage() {
    return chips;
}

std::atomic_ref<uint32_t> vector_entry(unsigned no) {
    return std::atomic_ref<uint32_t>(
        *reinterpret_cast<uint32_t*>(storage().data() + size_t{no % vector_count} * 4));
}

} // namespace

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

// An entry holds the offset in its low word and the segment in its high
// word, little-endian as the table is laid out.
uint16_t vector_segment(unsigned no) {
    return static_cast<uint16_t>(vector_entry(no).load() >> 16);
}

uint16_t vector_offset(unsigned no) {
    return static_cast<uint16_t>(vector_entry(no).load() & 0xFFFF);
}

void set_vector(unsigned no, uint16_t segment, uint16_t offset) {
    const uint32_t entry = uint32_t{segment} << 16 | offset;
    pic::between_handlers([no, entry] { vector_entry(no).store(entry); });
}

} // namespace platform::memory

namespace platform {
template <> void Discard<memory::State>::operator()(memory::State* state) const {
    delete state;
}
} // namespace platform

uint8_t* linear(uint32_t address) {
    if (address >= platform::memory::mapped_size) {
        return nullptr;
    }
    return platform::memory::storage().data() + address;
}
