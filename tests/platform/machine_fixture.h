// Every platform test starts from a fresh machine at power-on: the manual
// clock at zero, scripted keys, the null audio output.
#pragma once

#include "platform/machine.h"

#include <gtest/gtest.h>

class MachineTest : public ::testing::Test {
  protected:
    platform::Machine machine{platform::Backends::for_tests()};
};
