// SPDX-License-Identifier: MIT
// The file a shell function names in KALDOREX_CWD_FILE, where the program
// leaves its last directory: written only when it is a regular file of this
// user's or a new one, never through a symbolic link.
#pragma once

#include <string>
#include <string_view>

namespace kx::platform {

struct CwdFileOutcome {
  enum class Kind { Written, SymbolicLink, NotARegularFile, OtherUsersFile, Failed };
  Kind kind = Kind::Written;
  int error_number = 0;  // for Failed
};

// Puts `text` in the file at `path` as its whole content.
CwdFileOutcome WriteCwdFile(const std::string& path, std::string_view text);

}  // namespace kx::platform
