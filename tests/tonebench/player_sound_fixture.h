// Test support for playing: a directory on drive D: holding the Sound
// Blaster's driver file, the card set up with the recorder in front of it,
// and the manual clock.
#pragma once

#include "player_driver_log.h"
#include "player_fixture.h"

#include <string>
#include <vector>

// A sample file: header (data from offset 22, no loop) and `size` bytes in
// all, the sample bytes a slow ramp.
void write_sample(const std::string& path, size_t size, uint32_t loop_start = 0);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// True while this process holds `path` open.
bool process_has_open(const std::string& path);
// Calls of one driver function among those recorded.
std::vector<DriverCall> calls_of(int function);

class PlayerSound : public PlayerState {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Lists the directory into the table as main does.
    void list_files();
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};
