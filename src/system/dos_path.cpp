// SPDX-License-Identifier: MIT
#include "system/dos_path.hpp"

#include <algorithm>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kx::system {

namespace fs = std::filesystem;

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The exact name, then one that differs only in case.
std::optional<std::string> MatchSpelling(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  if (fs::exists(directory / name, ec)) return name;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name)) return entry;
  }
  return std::nullopt;
}

// The name with its code page 437 upper half as UTF-8; nullopt when it has
// no such byte.
std::optional<std::string> AsUtf8(std::string_view name) {
  std::string out;
  bool changed = false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      platform::AppendUtf8(platform::Cp437ToUnicode(b), out);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string OnOneLine(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::optional<std::string> MatchName(const fs::path& directory, std::string_view name, bool utf8_too) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The host sees a name only up to a NUL: what it names is not this name.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (auto match = MatchSpelling(directory, std::string(name))) return match;
  if (!utf8_too) return std::nullopt;
  const auto utf8 = AsUtf8(name);
  return utf8 ? MatchSpelling(directory, *utf8) : std::nullopt;
}

fs::path HostPath(const fs::path& root, const std::vector<std::string>& names) {
  fs::path p = root;
  for (const std::string& n : names) p /= n;
  return p;
}

std::optional<std::vector<std::string>> ResolveDirectory(const fs::path& root, const std::vector<std::string>& current,
                                                         std::string_view dos_path, bool utf8_too) {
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
    // The name as typed, when it is a directory, takes one stat.
    if (name.find('\0') == std::string_view::npos && IsDirectory(HostPath(root, names) / std::string(name))) {
      names.emplace_back(name);
      continue;
    }
    const auto match = MatchName(HostPath(root, names), name, utf8_too);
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
