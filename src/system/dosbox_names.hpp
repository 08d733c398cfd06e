// SPDX-License-Identifier: MIT
// The names by which DOSBox's drives show a host directory's entries.
// DOSBox 0.74 knows no long names: an entry that is no 8.3 name is reached
// only by the short name DOSBox makes up for it (blanks dropped, the first
// six characters, "~1"), and its shell splits a command at a blank, so
// "C:\W C\RUN.BAT" would run C:\W with an argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::system {

// The name DOSBox gives `name` in a directory that also holds `siblings`
// (the directory's entries; `name` itself among them or not), or nullopt
// when that name cannot be known for sure: characters DOSBox's shell reads
// specially, or another entry that competes for the same short name (DOSBox
// then numbers them in an order of its own).
std::optional<std::string> DosboxShortName(std::string_view name, const std::vector<std::string>& siblings);

}  // namespace kx::system
