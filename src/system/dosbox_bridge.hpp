// SPDX-License-Identifier: MIT
// The command line that runs a DOS program inside DOSBox: every mapped drive
// mounted at its letter, the current drive and directory made current, the
// program run and DOSBox left. DOSBox's shell parses each command again, so
// only text it takes literally goes in, and a name that is no DOS name (a
// blank, more than eight letters) goes in by the short name DOSBox gives it.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "system/drive_map.hpp"

namespace kx::system {

struct DosboxRequest {
  const DriveMap& drives;
  char current_drive;
  const std::vector<std::string>& current_names;  // the current drive's directory
  std::filesystem::path program;                  // the host file
  std::string arguments;                          // the command text after the program's name
};

// DOSBox's arguments, or the one-line message that says why it cannot run.
using DosboxCommand = std::variant<std::vector<std::string>, std::string>;
DosboxCommand BuildDosboxCommand(const DosboxRequest& request);

// Whether DOSBox's shell takes `text` as it stands inside a double-quoted
// MOUNT path or a command: no quote, redirection, pipe, variable or control
// character.
bool DosboxTakesLiterally(std::string_view text);

}  // namespace kx::system
