// SPDX-License-Identifier: MIT
// What the built-in interpreter asks of a file it may run: whether this user
// may execute it, and its first bytes, which tell a DOS program's header
// from a host program's.
#pragma once

#include <cstddef>
#include <string>

namespace kx::platform {

// Whether this user may execute the file at `path` (for a directory: search it).
bool MayExecute(const std::string& path);

// The first bytes of the file at `path`, up to `count` of them, in one read;
// "" when it cannot be opened or read.
std::string FileStart(const std::string& path, std::size_t count);

}  // namespace kx::platform
