// Every platform test starts from a machine at power-on with the manual
// clock at zero.
#pragma once

#include "platform/clock.h"
#include "platform/machine/hooks.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"

#include <gtest/gtest.h>

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { power_on(); }
    void TearDown() override { power_on(); }

    static void power_on() {
        platform::clock::use_manual();
        platform::memory::reset();
        platform::reset_interrupts();
        platform::ports::reset();
        platform::hooks::retrace_poll = nullptr;
        platform::hooks::speaker = nullptr;
    }
};
