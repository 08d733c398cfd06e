// SPDX-License-Identifier: MIT
// The program's command line: no argument runs the menu as always; options
// can answer the set-up questions, or ask for the usage text or the version.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/launch_settings.hpp"

namespace kx::app {

struct CommandLine {
  enum class Action { Run, Help, Version, Misuse };
  Action action = Action::Run;
  PresetAnswers answers;
  std::string misuse;  // what was wrong, one line, for Misuse
};

// `args` without the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string_view UsageText();
// What --version prints: three lines.
std::string VersionText(std::string_view version);
// The line that follows a misuse.
std::string_view UsageHint();

}  // namespace kx::app
