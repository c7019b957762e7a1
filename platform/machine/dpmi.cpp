// DPMI (int 0x31): the three functions the programs use. Failure sets the
// carry flag and leaves an error code in AX, as a DPMI host does.
#include "machine/services.h"
#include "platform/memory.h"

namespace platform::service {
namespace {

constexpr uint16_t error_unsupported = 0x8001;
constexpr uint16_t error_insufficient_memory = 0x8013;

void fail(REGS& regs, uint16_t code) {
    regs.w.ax = code;
    regs.x.cflag = 1;
}

// 0x0100: BX paragraphs -> AX real-mode segment (DX would be the selector;
// this flat machine addresses blocks linearly, so DX gets the segment too).
// Failure: AX error, BX the largest block still available.
void allocate_dos_memory(REGS& regs) {
    const uint16_t segment = memory::allocate_dos_block(regs.w.bx);
    if (segment == 0) {
        const uint32_t largest = memory::largest_free_paragraphs();
        regs.w.bx = static_cast<uint16_t>(largest > 0xFFFF ? 0xFFFF : largest);
        fail(regs, error_insufficient_memory);
        return;
    }
    regs.w.ax = segment;
    regs.w.dx = segment;
}

} // namespace

void dpmi(REGS& regs) {
    switch (regs.w.ax) {
    case 0x0100:
        allocate_dos_memory(regs);
        break;
    case 0x0200: // BL vector -> CX:DX
        regs.w.cx = memory::vector_segment(regs.h.bl);
        regs.w.dx = memory::vector_offset(regs.h.bl);
        break;
    case 0x0201: // BL vector <- CX:DX
        memory::set_vector(regs.h.bl, regs.w.cx, regs.w.dx);
        break;
    default:
        fail(regs, error_unsupported);
        break;
    }
}

} // namespace platform::service
