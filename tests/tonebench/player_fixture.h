// Test support for the player's front end: program state as at start-up, a
// table of names, and reading cells back from text memory.
#pragma once

#include "platform/machine.h"
#include "tonebench/tonebench.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

// Every program-wide variable of the front end back to its start-up value,
// and the machine's memory (with the text page) zeroed.
void reset_player_state();

// Fills the table: the samples first, then the tunes, and sets filemax,
// filemax1 and linemax as main does (without sorting).
void set_files(std::initializer_list<const char*> samples,
               std::initializer_list<const char*> tunes = {});
// n made-up sample names, F0.U8, F1.U8, ...
void set_numbered_files(int n);

// The characters of screen row h, and one cell's attribute.
std::string row_text(int h);
int attribute(int w, int h);

// Checks that the grid rows show exactly the two marks of the current cursor
// state over attribute 7: the 12 highlight cells XOR the mouse cell.
void expect_marks_match_state(const std::string& context);

class PlayerState : public ::testing::Test {
  protected:
    PlayerState() = default;
    explicit PlayerState(const platform::Backends& backends) : machine{backends} {}
    void SetUp() override { reset_player_state(); }

    platform::Machine machine{platform::Backends::for_tests()};
};
