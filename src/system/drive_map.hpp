// SPDX-License-Identifier: MIT
// DOS drive letters mapped onto host directories (KALDOREX_DRIVE_<L>).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kx::system {

class DriveMap {
 public:
  // Reads KALDOREX_DRIVE_A .. KALDOREX_DRIVE_Z; without any, C: is "/".
  static DriveMap FromEnvironment(const std::vector<std::string>& entries);
  // The same, where a letter whose value `is_directory` denies is no drive;
  // `refused` gets each such entry, NAME=value. A map with only refused
  // letters has no drive at all (C: is not made "/" for them).
  using DirectoryTest = std::function<bool(const std::string&)>;
  static DriveMap FromEnvironment(const std::vector<std::string>& entries, const DirectoryTest& is_directory,
                                  std::vector<std::string>& refused);

  // The host directory of a drive letter (either case), if mapped.
  std::optional<std::filesystem::path> RootOf(char letter) const;
  // The first mapped letter, in letter order.
  char FirstLetter() const;

  // The mapped drive whose root holds `host_path` (the deepest such root),
  // with the path's names below that root.
  struct Location {
    char letter = 'C';
    std::vector<std::string> names;
  };
  std::optional<Location> Locate(const std::filesystem::path& host_path) const;

 private:
  std::array<std::optional<std::filesystem::path>, 26> roots_;
};

}  // namespace kx::system
