// SPDX-License-Identifier: MIT
// What a directory's entries were at one moment, in one stat: a look-up
// remembered with it is still right while the stamp is the same (an entry
// added, removed or renamed changes the directory's change time).
#pragma once

#include <optional>
#include <string>

namespace kx::platform {

struct DirectoryStamp {
  unsigned long device = 0;
  unsigned long inode = 0;
  long change_seconds = 0;
  long change_nanoseconds = 0;
  friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};

// nullopt when `path` is no directory now.
std::optional<DirectoryStamp> StampOfDirectory(const std::string& path);

}  // namespace kx::platform
