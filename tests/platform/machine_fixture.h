// Every platform test starts from a fresh machine at power-on: the manual
// clock at zero, scripted keys, the null audio output, no mouse; a fixture
// that wants other back-ends passes its own.
#pragma once

#include "platform/machine.h"

#include <gtest/gtest.h>

class MachineTest : public ::testing::Test {
  protected:
    MachineTest() = default;
    explicit MachineTest(const platform::Backends& backends) : machine{backends} {}

    platform::Machine machine{platform::Backends::for_tests()};
};
