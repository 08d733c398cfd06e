#include "system/dos_path.hpp"

#include <algorithm>

namespace kx::system {

namespace fs = std::filesystem;

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<std::string> MatchName(const fs::path& directory, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::error_code ec;
  if (fs::exists(directory / std::string(name), ec)) return std::string(name);
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name)) return entry;
  }
  return std::nullopt;
}

fs::path HostPath(const fs::path& root, const std::vector<std::string>& names) {
  fs::path p = root;
  for (const std::string& n : names) p /= n;
  return p;
}

std::optional<std::vector<std::string>> ResolveDirectory(const fs::path& root, const std::vector<std::string>& current,
                                                         std::string_view dos_path) {
  std::vector<std::string> names = current;
  if (!dos_path.empty() && IsSeparator(dos_path.front())) names.clear();
  std::size_t start = 0;
  while (start <= dos_path.size()) {
    std::size_t end = start;
    while (end < dos_path.size() && !IsSeparator(dos_path[end])) ++end;
    const std::string_view name = dos_path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();  // never above the drive's root
      continue;
    }
    const auto match = MatchName(HostPath(root, names), name);
    if (!match || !IsDirectory(HostPath(root, names) / *match)) return std::nullopt;
    names.push_back(*match);
  }
  return names;
}

std::string DosDirectoryText(char drive, const std::vector<std::string>& names) {
  std::string text{drive, ':', '\\'};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '\\';
    text += names[i];
  }
  return text;
}

}  // namespace kx::system
