// DOS file names: what a name must look like to be created and found on a
// DOS drive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace installset {

// True for a valid 8.3 name: 1 to 8 characters, optionally a full stop and 1
// to 3 more, of the ASCII characters DOS allows in a name (letters, digits
// and ! # $ % & ' ( ) - @ ^ _ ` { } ~). Bytes above 127 are refused: they name
// different characters under different code pages.
bool IsShortName(std::string_view name);

// The parts of a relative DOS path, split at backslashes and slashes.
std::vector<std::string> PathParts(std::string_view path);

// The first part of `path` that is not a valid 8.3 name; empty when all are
// (an empty part, as in "A\\B", counts as invalid and is returned as "").
// `valid` tells the two cases apart.
std::string FirstBadPart(std::string_view path, bool* valid);

// Upper case of the ASCII letters; other bytes unchanged.
std::string UpperCase(std::string_view text);

} // namespace installset
