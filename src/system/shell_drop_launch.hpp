// SPDX-License-Identifier: MIT
// The operator's interactive shell for "Drop to DOS": started so that EXIT
// leaves it and its last directory can be read back when it ends. The
// start-up text and the report travel through descriptors the shell
// inherits, so no other user can read, replace or redirect them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kx::system {

class ShellDropLaunch {
 public:
  // Prepares the shell at the path `shell` to start in `directory`.
  ShellDropLaunch(const std::string& shell, const std::vector<std::string>& environment,
                  const std::filesystem::path& directory, platform::Launcher& launcher);

  const platform::LaunchRequest& request() const { return request_; }
  // Why the drop's own start-up could not be prepared, such as "No space
  // left on device"; "" when it was. The shell then starts as it is.
  const std::string& SetUpFailure() const { return set_up_failure_; }
  // The shell's directory when it ended, when its kind of shell tells.
  std::optional<std::filesystem::path> FinalDirectory() const;

 private:
  platform::LaunchRequest request_;
  std::unique_ptr<platform::InheritedFiles> files_;
  std::string set_up_failure_;
};

// The nesting depth a shell drop's KALDOREX_SHELL holds: the inherited
// value plus one (1 when there is none, or it is no number).
std::string NextShellDepth(const std::vector<std::string>& environment);

}  // namespace kx::system
