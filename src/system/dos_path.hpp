// SPDX-License-Identifier: MIT
// DOS path names resolved on the host: either separator, "." and "..",
// never above the drive's root, and names matched without regard to case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::system {

// The name of an entry of `directory` that is `name`: the exact name first,
// then one that differs only in case. With `utf8_too`, a name with code
// page 437 letters is then tried as UTF-8, as a UTF-8 terminal spells it.
// A name holding a NUL byte names nothing.
std::optional<std::string> MatchName(const std::filesystem::path& directory, std::string_view name,
                                     bool utf8_too = false);

// The directory `dos_path` names (without a drive prefix), starting from the
// names `current` below `root`. Returns the host names below the root, or
// nullopt when a name on the way is not a directory.
std::optional<std::vector<std::string>> ResolveDirectory(const std::filesystem::path& root,
                                                         const std::vector<std::string>& current,
                                                         std::string_view dos_path, bool utf8_too = false);

std::filesystem::path HostPath(const std::filesystem::path& root, const std::vector<std::string>& names);

// "C:\WC30" for drive C and the names {"WC30"}.
std::string DosDirectoryText(char drive, const std::vector<std::string>& names);

bool IsSeparator(char c);

// DOS names' case: ASCII letters only.
char Upper(char c);
std::string UpperCase(std::string_view s);

}  // namespace kx::system
