// SPDX-License-Identifier: MIT
// The operator's interactive shell for "Drop to DOS": started so that EXIT
// leaves it and its last directory can be read back when it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kx::system {

class ShellSession {
 public:
  // Prepares the shell at the path `shell` to start in `directory`.
  ShellSession(const std::string& shell, const std::vector<std::string>& environment,
               const std::filesystem::path& directory);
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  const platform::LaunchRequest& request() const { return request_; }
  // The shell's directory when it ended, when its kind of shell tells.
  std::optional<std::filesystem::path> FinalDirectory() const;

 private:
  platform::LaunchRequest request_;
  std::filesystem::path temp_dir_;
  std::filesystem::path dir_file_;
};

}  // namespace kx::system
