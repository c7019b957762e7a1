// The interrupt system: masking, protected-mode vectors with chaining, and
// the reflection of software interrupts to real-mode handlers.
//
// The contract between the main line and the machine's other threads:
//
// - Threads. The program runs on the main line. Hardware interrupts (the
//   timer's interrupt 8) run their handlers on the timer thread, or on the
//   thread that advances the manual clock. The audio output renders its
//   sources on the audio thread (SDL's, or the null output's), or on the
//   thread that advances the manual clock.
// - The interrupt flag. One lock stands for it: disable() takes it, waiting
//   for a handler running on another thread to return; enable() gives it
//   back. A handler runs as if it held it: never beside another handler nor
//   inside a masked section.
// - Changes wait for handlers. Setting a protected-mode vector
//   (dos_setvect), a real-mode vector (DPMI 0x0201, memory::set_vector), and
//   registering or removing a real-mode handler all mask interrupts while
//   they change, so they wait for a running handler as disable() does: once
//   they return, no handler still runs with what was there before. Inside a
//   handler, or with interrupts masked, they change at once.
// - Shared state. Whatever the platform shares with the timer or the audio
//   thread is atomic or sits under one lock of its own, and no callback
//   (a handler, a clock listener, a hook) is called with a platform lock
//   held. A callback that throws still ends its run: nothing stays busy.
// - The one exception: the audio thread reads sample data straight from DOS
//   memory with no lock, as a sound card's DMA reads the machine's memory.
//   The program writes that memory only where the card is not playing (the
//   half of a ring the card has left), and the card copes with what it reads.
#pragma once

#include "platform/registration.h"
#include "platform/regs.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// cli / sti. Masking is not nested: one enable() unmasks. While interrupts
// are masked, no hardware interrupt (the timer's interrupt 8) is delivered; a
// tick that falls due meanwhile is delivered once they are enabled again.
void disable();
void enable();

// Protected-mode interrupt handlers (DOS get/set vector, int 0x21 AH 0x35 and
// AH 0x25). Vector 8 starts out as the BIOS handler that counts ticks.
using interrupt_handler = void (*)();
interrupt_handler dos_getvect(unsigned no);
void dos_setvect(unsigned no, interrupt_handler handler);
// Passes the interrupt being serviced on to `handler` (the previous one).
void chain_intr(interrupt_handler handler);

namespace platform {

// A real-mode "program" that an interrupt can lead to: code that lives in a
// conventional-memory image carrying `signature` at offset 4 of its segment.
// The vector's offset points at the image's two entry bytes, which act as the
// CPU would run them: 0x8E 0xC3 (mov es,bx) loads ES from BX; 0x90 0x90 does
// nothing, leaving ES with no usable segment (es is empty).
constexpr uint16_t signature_offset = 4;
constexpr size_t signature_size = 8;

struct RealModeCall {
    unsigned interrupt_no;
    uint16_t segment; // the vector's segment: the image's own block
    uint16_t offset;  // the vector's offset: where the entry bytes are
    std::optional<uint16_t> es;
    REGS& regs; // in: the caller's registers; out: the answer
};
using RealModeHandler = std::function<void(RealModeCall&)>;

// Registers the handler for images whose signature is `signature`
// (exactly signature_size bytes; any other size registers nothing and gives
// an empty handle) while the returned handle lasts. A later registration
// under the same signature replaces the earlier one, and ending the earlier
// one's handle then leaves the later one in place.
[[nodiscard]] Registration register_real_mode_handler(std::string_view signature,
                                                      RealModeHandler handler);

// Delivers hardware interrupt `no` now (waits while interrupts are masked).
void raise_interrupt(unsigned no);

// Ticks counted by the BIOS interrupt 8 handler.
uint32_t bios_ticks();

} // namespace platform
