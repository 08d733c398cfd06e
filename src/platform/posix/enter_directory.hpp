// SPDX-License-Identifier: MIT
// A directory a child is to start in, opened once by the program, so that
// the child enters the very directory that was checked and a directory that
// is gone or may not be entered is told apart from a missing program.
#pragma once

#include <string>

namespace kx::platform {

// A descriptor of `path` when it is a directory the program may enter
// (close-on-exec); -1 with errno set otherwise.
int OpenDirectoryToEnter(const std::string& path);

}  // namespace kx::platform
