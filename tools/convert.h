// Turns an ordinary audio file (WAV, FLAC, OGG: whatever libsndfile reads)
// into a sample file: unsigned 8-bit mono at 22050 Hz behind the 22-byte
// header, optionally looping from a point given in seconds.
#pragma once

#include <optional>
#include <string>

namespace tools {

// Nothing on success, else what went wrong, for the user.
std::optional<std::string> convert_to_sample(const std::string& input, const std::string& output,
                                             std::optional<double> loop_s);

} // namespace tools
