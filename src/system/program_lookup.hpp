// SPDX-License-Identifier: MIT
// Finding the program a command names: in the current directory, then along
// PATH, with the DOS extension rules; telling a DOS program from a host one
// by its header; and remembering a program found in the first directory
// searched while that directory stays as it was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kx::system {

enum class FileKind { HostExecutable, DosProgram, Other };

struct FoundProgram {
  std::filesystem::path path;
  FileKind kind = FileKind::Other;
};

// The directories of PATH, in order, empty ones left out; relative ones are
// taken from the start directory once, since the interpreter's own
// directory moves with every CD.
std::vector<std::filesystem::path> PathDirectories(const std::vector<std::string>& environment,
                                                   const std::filesystem::path& start);

}  // namespace kx::system
