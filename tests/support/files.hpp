// SPDX-License-Identifier: MIT
// Files the tests write for the program to find and read back from it.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kx::test {

// The whole file; "" when there is none.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  // A /proc file of a process that ends meanwhile fails its read (ESRCH):
  // what came before is all there is.
  try {
    text << in.rdbuf();
  } catch (const std::ios_base::failure&) {
  }
  return text.str();
}

// A file holding `text`, in place of what it held.
inline void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A script or a program that anyone may run, holding `text`.
inline void WriteExecutable(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  ::chmod(path.c_str(), 0755);
}

}  // namespace kx::test
