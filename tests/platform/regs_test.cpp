/*
 * Checks that the h, w and x views of REGS share storage, with the byte and word views lying over
 * each register's low bits. Also checks that int386 on an interrupt with no handler returns its
 * input with the carry clear.
 */
#include "machine_fixture.h"
#include "platform/regs.h"

#include <gtest/gtest.h>

TEST(RegisterBlock, NarrowViewsAliasTheLowPartsOfEachRegister) {
    REGS r{};
    r.x.eax = 0x12345678;
    r.x.ebx = 0x9ABCDEF0;
    r.x.edi = 0x0BADF00D;
    EXPECT_EQ(r.w.ax, 0x5678);
    EXPECT_EQ(r.h.al, 0x78);
    EXPECT_EQ(r.h.ah, 0x56);
    EXPECT_EQ(r.h.bl, 0xF0);
    EXPECT_EQ(r.h.bh, 0xDE);
    EXPECT_EQ(r.w.di, 0xF00D);
    r.h.ah = 0x03;
    // Writing AH replaces only bits 8 to 15 of EAX.
    EXPECT_EQ(r.x.eax, 0x12340378u);
    r.w.cx = 17015;
    EXPECT_EQ(r.h.cl, 17015 & 0xFF);
    EXPECT_EQ(r.h.ch, 17015 >> 8);
}

using RegisterBlockOnMachine = MachineTest;

TEST_F(RegisterBlockOnMachine, UnknownInterruptLeavesRegistersAsTheyCame) {
    REGS in{};
    in.x.eax = 0x1234;
    in.x.edx = 0x55;
    REGS out{};
    int386(0x7F, &in, &out);
    EXPECT_EQ(out.x.eax, 0x1234u);
    EXPECT_EQ(out.x.edx, 0x55u);
    EXPECT_EQ(out.x.cflag, 0u);
}
