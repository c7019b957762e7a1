// Every host test starts from a machine at power-on (manual clock, memory
// zeroed, interrupts and timer reset), the host's program-wide state at zero,
// a scripted driver registered and an empty directory as drive C:, the
// current drive.
#pragma once

#include "platform/machine.h"
#include "scripted_driver.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Sample files: a header, then bytes that are never 0 (so that zero padding
// shows) and that tell every file offset from its neighbours.
uint8_t sample_byte(uint32_t file_offset);
std::vector<uint8_t> sample_file(uint32_t data_start, uint32_t data_end, uint32_t loop_start,
                                 uint32_t file_size);

class HostTest : public ::testing::Test {
  protected:
    // A fresh machine for each test (and for each table row that calls
    // TearDown and SetUp again).
    void SetUp() override;
    void TearDown() override;

    void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
    void write_driver(int driverno, size_t size);
    // Writes driver file `driverno` of 1000 bytes and sets it up.
    int setup(int driverno = 0, int channels = 1);
    // True when the spooler no longer holds `handle` open: it is closed, or
    // DOS has handed the number to the spool's new file (which it does only
    // once the old file is closed).
    static bool released(uint16_t handle);

    std::optional<platform::Machine> machine;
    std::filesystem::path dir;
    scripted::Driver driver;
};
