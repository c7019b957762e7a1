// A machine at power-on whose screen and keyboard are the test's: 25 rows
// drawn on no terminal (Backends::Terminal::none), scripted keys.
#pragma once

#include "machine_fixture.h"

using TerminalTest = MachineTest;
