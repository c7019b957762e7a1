// A machine at power-on whose screen and keyboard are the test's: 25 rows
// drawn on no terminal, scripted keys.
#pragma once

#include "machine_fixture.h"
#include "platform/video.h"

class TerminalTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        platform::video::reset();
        platform::video::set_rows(25);
    }
    void TearDown() override {
        platform::video::reset();
        MachineTest::TearDown();
    }
};
