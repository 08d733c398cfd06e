// SPDX-License-Identifier: MIT
// A directory of the program's own, made where no other user can rename it
// or put anything in its place, and used only through its descriptor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

struct PrivateDirectory {
  int base_fd = -1;  // the directory it was made in
  std::string name;  // its name there
  int fd = -1;       // the directory itself
};

// Whether a directory's owner and mode keep other users out of its
// entries: owned by this user or root, and writable by nobody else unless
// sticky (where each may rename only their own entries).
bool SafeFromOtherUsers(unsigned owner, unsigned mode, unsigned this_user);

// Makes a private directory (mode 0700) under TMPDIR when `tmpdir` is
// absolute and it and every directory above it (symbolic links resolved
// once) is safe from other users; under /tmp otherwise. nullopt with errno
// set when none could be made.
std::optional<PrivateDirectory> MakePrivateDirectory(std::string_view tmpdir);

// Removes the directory and what is in it (one level), and closes its descriptors.
void RemovePrivateDirectory(PrivateDirectory& directory);

}  // namespace kx::platform
