/*
 * Checks the emulated memory. linear() turns addresses below mapped_size into host pointers.
 * allocate_dos_block() hands out blocks counted in paragraphs, between first_free_segment and
 * end_of_dos_memory, and limit_free_paragraphs() can cap them further. The vector table sits at
 * address zero. Interrupt 0x31 reaches the same allocator and vector table through registers. Each
 * MemoryTest gets its own machine, so limits and allocations do not carry over from one test to
 * the next.
 */
#include "interrupt_call.h"
#include "machine_fixture.h"
#include "platform/memory.h"
#include "platform/regs.h"

#include <vector>

using namespace platform;

using MemoryTest = MachineTest;

// The pointer for an address is the base plus that address. The last mapped byte is reachable,
// while the first byte past it and 0xFFFFFFFF both give null.
TEST_F(MemoryTest, LinearCoversTheMappedRangeOnly) {
    EXPECT_NE(linear(0), nullptr);
    EXPECT_EQ(linear(memory::text_page), linear(0) + memory::text_page);
    EXPECT_NE(linear(memory::mapped_size - 1), nullptr);
    EXPECT_EQ(linear(memory::mapped_size), nullptr);
    EXPECT_EQ(linear(0xFFFFFFFF), nullptr);
}

TEST_F(MemoryTest, BlocksAreDisjointAndBelowVideoMemoryUntilExhausted) {
    std::vector<uint16_t> segments;
    for (;;) {
        // Each request is 0x1000 paragraphs, which is 64 KiB at 16 bytes per paragraph. A returned
        // 0 means refusal.
        const uint16_t segment = memory::allocate_dos_block(0x1000);
        if (segment == 0) {
            break;
        }
        segments.push_back(segment);
        // The cap stops the loop if allocation never fails.
        ASSERT_LT(segments.size(), 16u) << "allocation never ran out";
    }
    // 0x1000 .. 0xA000 holds nine 64 KiB blocks.
    ASSERT_EQ(segments.size(), 9u);
    // Every block must lie inside the DOS range and start at or after the end of the block before
    // it.
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_GE(segments[i], memory::first_free_segment);
        EXPECT_LE(segments[i] + 0x1000u, memory::end_of_dos_memory) << "block " << i;
        if (i > 0) {
            EXPECT_GE(segments[i], segments[i - 1] + 0x1000u) << "block " << i;
        }
    }
    // Once the range is used up, nothing is free, and even a single paragraph is refused.
    EXPECT_EQ(memory::largest_free_paragraphs(), 0u);
    EXPECT_EQ(memory::allocate_dos_block(1), 0);
}

TEST_F(MemoryTest, LimitForcesFailure) {
    // The limit caps the total handed out. 0x1000 fits, a second 0x1000 exceeds the 0x800 left,
    // 0x800 uses the rest exactly, and after that one paragraph is refused.
    memory::limit_free_paragraphs(0x1800);
    EXPECT_NE(memory::allocate_dos_block(0x1000), 0);
    EXPECT_EQ(memory::allocate_dos_block(0x1000), 0);
    EXPECT_NE(memory::allocate_dos_block(0x800), 0);
    EXPECT_EQ(memory::allocate_dos_block(1), 0);
}

TEST_F(MemoryTest, EmptyRequestIsRefused) {
    // A request for zero paragraphs returns 0, the same value as a refusal.
    EXPECT_EQ(memory::allocate_dos_block(0), 0);
}

// What one machine did to its memory is gone with it: the next starts
// zeroed, with an empty vector table, every block free and no limit.
TEST(MemoryPowerOn, EachMachineStartsWithMemoryAsAtPowerOn) {
    {
        // The first machine writes a byte, sets a vector, sets a limit and allocates a block, so
        // each of these can be checked as undone.
        const Machine first{Backends::for_tests()};
        *linear(0x12345) = 0xAA;
        memory::set_vector(0x66, 0x1234, 0x0002);
        memory::limit_free_paragraphs(0x1800);
        EXPECT_NE(memory::allocate_dos_block(0x1000), 0);
    }
    const Machine second{Backends::for_tests()};
    EXPECT_EQ(*linear(0x12345), 0);
    EXPECT_EQ(memory::vector_segment(0x66), 0);
    EXPECT_EQ(memory::vector_offset(0x66), 0);
    EXPECT_EQ(memory::allocate_dos_block(0x1000), memory::first_free_segment);
    // Had the limit of 0x1800 survived, no more than 0x800 would be free after this first block.
    // The full remaining range shows that the limit is gone.
    EXPECT_EQ(memory::largest_free_paragraphs(),
              uint32_t{memory::end_of_dos_memory} - memory::first_free_segment - 0x1000);
}

// Each entry is four bytes at vector * 4, with the offset before the segment and the low byte
// first. So offset 0x0002 becomes 02 00 and segment 0x2345 becomes 45 23.
TEST_F(MemoryTest, VectorTableLivesAtAddressZero) {
    memory::set_vector(0x66, 0x2345, 0x0002);
    EXPECT_EQ(linear(0x66 * 4)[0], 0x02);
    EXPECT_EQ(linear(0x66 * 4)[1], 0x00);
    EXPECT_EQ(linear(0x66 * 4)[2], 0x45);
    EXPECT_EQ(linear(0x66 * 4)[3], 0x23);
}

namespace {

// The function goes in AX and the optional arguments in BX, CX and DX, in that order.
REGS call_dpmi(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return call_interrupt(0x31, function, bx, cx, dx);
}

} // namespace

// Function 0x0100 asks for BX paragraphs. On success AX holds the block's segment, and the blocks
// come out one after another from first_free_segment. On failure the carry flag is set, AX holds
// 0x8013 and BX holds the largest block left, here 0.
TEST_F(MemoryTest, DpmiAllocatesUntilCarry) {
    unsigned blocks = 0;
    for (;;) {
        const REGS r = call_dpmi(0x0100, 0x1000);
        if (r.x.cflag != 0) {
            EXPECT_EQ(r.w.ax, 0x8013);
            EXPECT_EQ(r.w.bx, 0u) << "largest block left";
            break;
        }
        EXPECT_EQ(r.w.ax, memory::first_free_segment + blocks * 0x1000);
        ++blocks;
        ASSERT_LT(blocks, 16u);
    }
    EXPECT_EQ(blocks, 9u);
}

TEST_F(MemoryTest, DpmiFailureReportsTheLargestBlockLeft) {
    // With only 0x0800 paragraphs allowed, the failed request for 0x1000 reports 0x0800 as the
    // largest block left.
    memory::limit_free_paragraphs(0x0800);
    const REGS r = call_dpmi(0x0100, 0x1000);
    EXPECT_EQ(r.x.cflag, 1u);
    EXPECT_EQ(r.w.bx, 0x0800);
}

// Function 0x0201 takes the vector in BX and the segment:offset in CX:DX. Function 0x0200 returns
// them in CX:DX. The cases cover the first and last vectors and all-ones values. The final check
// shows the interrupt writes the same table that memory::vector_segment reads.
TEST_F(MemoryTest, DpmiRealModeVectorsRoundTrip) {
    struct Case {
        uint8_t vector;
        uint16_t segment, offset;
    };
    const Case cases[] = {{0x00, 0x0000, 0x0000},
                          {0x08, 0xF000, 0xFEA5},
                          {0x66, 0x1000, 0x0002},
                          {0xFF, 0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        const REGS set = call_dpmi(0x0201, c.vector, c.segment, c.offset);
        EXPECT_EQ(set.x.cflag, 0u) << "vector " << int(c.vector);
        const REGS got = call_dpmi(0x0200, c.vector);
        EXPECT_EQ(got.x.cflag, 0u);
        EXPECT_EQ(got.w.cx, c.segment) << "vector " << int(c.vector);
        EXPECT_EQ(got.w.dx, c.offset) << "vector " << int(c.vector);
    }
    EXPECT_EQ(memory::vector_segment(0x66), 0x1000);
}

TEST_F(MemoryTest, DpmiUnknownFunctionSetsCarry) {
    // A function the handler does not serve comes back with the carry flag set.
    const REGS r = call_dpmi(0x0501);
    EXPECT_EQ(r.x.cflag, 1u);
}
