// SPDX-License-Identifier: MIT
// The shells and tools the tests run, which scripts/packages installs: a
// missing one fails the test that needs it instead of skipping it quietly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kx::test {

// Whether `path` is there; a failure of the running test when it is not.
inline bool Installed(const std::string& path) {
  if (std::filesystem::exists(path)) return true;
  ADD_FAILURE() << path << " is not installed (scripts/packages lists it)";
  return false;
}

}  // namespace kx::test
