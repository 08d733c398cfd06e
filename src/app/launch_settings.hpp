// The two answers of the set-up dialogue, kept for the whole run.
#pragma once

#include <string>

namespace kx::app {

struct LaunchSettings {
  std::string home_directory;  // as typed, for example WC30
  std::string drive_spec;      // as typed, for example C:
};

}  // namespace kx::app
