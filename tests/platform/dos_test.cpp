/*
 * Drives the DOS interrupt 0x21 register interface through int386. D: and C: are mapped into the
 * scratch directory, and D: is made current. call() sets only AH and AL, with every other register
 * zeroed. The tests cover keyboard status and unechoed input, selecting and reporting the drive,
 * free space, seeking and closing by handle, and refusing functions whose arguments are pointers.
 */
#include "disk_fixture.h"
#include "platform/console.h"
#include "platform/regs.h"

using namespace platform;

namespace {

class DosTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        d = drive('D', "d");
        drive('C', "c");
        dos_setdrive(4, nullptr);
    }
    static REGS call(uint8_t ah, uint8_t al = 0) {
        REGS regs{};
        regs.h.ah = ah;
        regs.h.al = al;
        int386(0x21, &regs, &regs);
        return regs;
    }
    std::filesystem::path d;
};

} // namespace

TEST_F(DosTest, KeyboardStatusAndInputWithoutEcho) {
    // Function 0x0B returns AL 0x00 when no key is waiting and 0xFF when one is.
    EXPECT_EQ(call(0x0B).h.al, 0x00);
    console::push_keys(std::string("a\0\x48", 3));
    EXPECT_EQ(call(0x0B).h.al, 0xFF);
    EXPECT_EQ(call(0x07).h.al, 'a');
    // An extended key arrives as 0 followed by its code, read here by two separate calls.
    EXPECT_EQ(call(0x08).h.al, 0);
    EXPECT_EQ(call(0x0B).h.al, 0xFF);
    EXPECT_EQ(call(0x07).h.al, 0x48);
    EXPECT_EQ(call(0x0B).h.al, 0x00);
}

TEST_F(DosTest, SelectAndReportTheDrive) {
    REGS regs{};
    regs.h.ah = 0x0E;
    regs.h.dl = 2; // C:
    int386(0x21, &regs, &regs);
    // Function 0x0E takes DL counted from 0 (2 is C:) and returns 26 in AL. Function 0x19 reports
    // the current drive counted from 0.
    EXPECT_EQ(regs.h.al, 26);
    EXPECT_EQ(call(0x19).h.al, 2);
    regs.h.ah = 0x0E;
    regs.h.dl = 16; // Q: is not there
    int386(0x21, &regs, &regs);
    // Selecting an unmapped drive leaves the current drive as it was.
    EXPECT_EQ(call(0x19).h.al, 2);
}

TEST_F(DosTest, FreeSpaceInRegisters) {
    REGS regs{};
    regs.h.ah = 0x36;
    regs.h.dl = 4;
    int386(0x21, &regs, &regs);
    diskfree_t free{};
    ASSERT_EQ(dos_getdiskfree(4, &free), 0);
    EXPECT_EQ(regs.w.ax, free.sectors_per_cluster);
    // Function 0x36 takes DL counted from 1, so 4 is D:. It returns bytes per sector in CX, always
    // 512. An unknown drive (17 is Q:) returns AX 0xFFFF.
    EXPECT_EQ(regs.w.cx, 512);
    EXPECT_EQ(regs.w.dx, free.total_clusters);
    regs.h.ah = 0x36;
    regs.h.dl = 17;
    int386(0x21, &regs, &regs);
    EXPECT_EQ(regs.w.ax, 0xFFFF);
}

TEST_F(DosTest, SeekAndCloseByHandle) {
    write_file(d / "A.BIN", std::string(70000, 'a'));
    uint16_t h = 0;
    ASSERT_EQ(dos_open("A.BIN", DOS_O_RDONLY, &h), 0);
    REGS regs{};
    regs.h.ah = 0x42;
    regs.h.al = DOS_SEEK_END;
    regs.w.bx = h;
    int386(0x21, &regs, &regs);
    EXPECT_EQ(regs.x.cflag, 0u);
    // The seek result comes back in DX:AX. 70000 is 0x11170, so DX is 1 and AX is 0x1170.
    EXPECT_EQ((uint32_t{regs.w.dx} << 16) | regs.w.ax, 70000u);
    regs.h.ah = 0x3E;
    regs.w.bx = h;
    int386(0x21, &regs, &regs);
    EXPECT_EQ(regs.x.cflag, 0u);
    regs.h.ah = 0x3E;
    regs.w.bx = h;
    int386(0x21, &regs, &regs);
    // The second close of the same handle fails with the carry flag set and invalid_handle in AX.
    EXPECT_EQ(regs.x.cflag, 1u);
    EXPECT_EQ(regs.w.ax, dos_error::invalid_handle);
}

TEST_F(DosTest, FunctionsWithPointersAreNotRegisterCalls) {
    // These functions take pointers in their arguments, so the register interface answers them
    // with carry set and invalid_function.
    for (const uint8_t ah : {0x25, 0x35, 0x3D, 0x3F, 0x4E}) {
        const REGS regs = call(ah);
        EXPECT_EQ(regs.x.cflag, 1u) << std::hex << int(ah);
        EXPECT_EQ(regs.w.ax, dos_error::invalid_function) << std::hex << int(ah);
    }
}
