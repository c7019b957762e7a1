// A machine at power-on whose screen, keyboard and mouse are the test's:
// 25 rows drawn on no terminal, scripted keys, a scripted mouse.
#pragma once

#include "machine_fixture.h"
#include "platform/mouse.h"
#include "platform/video.h"

class TerminalTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        platform::video::reset();
        platform::video::set_rows(25);
        platform::mouse::use_scripted(true);
    }
    void TearDown() override {
        platform::video::reset();
        MachineTest::TearDown();
    }
};
