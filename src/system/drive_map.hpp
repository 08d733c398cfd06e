// DOS drive letters mapped onto host directories (KALDOREX_DRIVE_<L>).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kx::system {

class DriveMap {
 public:
  // Reads KALDOREX_DRIVE_A .. KALDOREX_DRIVE_Z; without any, C: is "/".
  static DriveMap FromEnvironment(const std::vector<std::string>& entries);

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
