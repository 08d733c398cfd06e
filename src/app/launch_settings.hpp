// SPDX-License-Identifier: MIT
// The two answers of the set-up dialogue, kept for the whole run.
#pragma once

#include <optional>
#include <string>

namespace kx::app {

struct LaunchSettings {
  std::string home_directory;  // as typed, for example WC30
  std::string drive_spec;      // as typed, for example C:
};

// Answers given on the command line, typed in for their questions.
struct PresetAnswers {
  std::optional<std::string> home_directory;
  std::optional<std::string> drive_spec;
};

}  // namespace kx::app
