// SPDX-License-Identifier: MIT
// Whole texts to and from files through plain POSIX calls (file streams
// would bring the standard library's locale machinery into the program).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kx::system {

// Creates or truncates `path` (mode 0600) and writes `text` to it.
void WriteTextFile(const std::filesystem::path& path, std::string_view text);

// The file's whole text; empty when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& path);

}  // namespace kx::system
