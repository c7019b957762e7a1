// Conventional memory: one 1 MiB array that is the real-mode address space.
// The real-mode interrupt vector table lives at 0:0, DOS blocks are handed out
// by DPMI function 0x0100 from below 0xA0000, and the colour text page sits at
// 0xB8000.
#pragma once

#include <cstdint>

namespace platform::memory {

constexpr uint32_t conventional_size = 0x100000;
// Bytes mapped past the first MiB (as the A20 line gives segment 0xFFFF), so
// that a 64 KiB block addressed from any segment stays inside the array.
constexpr uint32_t mapped_size = conventional_size + 0x10000;
constexpr uint32_t text_page = 0xB8000;
constexpr uint16_t first_free_segment = 0x1000;
constexpr uint16_t end_of_dos_memory = 0xA000;

// Caps the paragraphs that DPMI may still hand out (tests force failures).
void limit_free_paragraphs(uint32_t paragraphs);

// Allocates `paragraphs` of DOS memory; returns the segment or 0 when the
// request cannot be met. DPMI 0x0100 is the program-facing way to call it.
uint16_t allocate_dos_block(uint32_t paragraphs);
// The largest block that allocate_dos_block could still hand out.
uint32_t largest_free_paragraphs();

// Real-mode vector table entries (segment:offset at no * 4).
uint16_t vector_segment(unsigned no);
uint16_t vector_offset(unsigned no);
void set_vector(unsigned no, uint16_t segment, uint16_t offset);

} // namespace platform::memory

// A pointer to conventional memory at a linear address; every address below
// mapped_size is valid. Addresses beyond it return nullptr.
uint8_t* linear(uint32_t address);
