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

// An entry found for a name, and whether it is a directory (known from the
// look-up itself: one stat for the exact name, the scan's entry otherwise).
struct Found {
  std::string name;
  bool is_directory = false;
};

// The exact name, then one that differs only in case.
std::optional<Found> MatchSpelling(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  const fs::file_status status = fs::status(directory / name, ec);
  if (fs::exists(status)) return Found{name, fs::is_directory(status)};
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name)) return Found{std::move(entry), it->is_directory(ec)};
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

namespace {

// MatchName's search, with what it found.
std::optional<Found> Find(const fs::path& directory, std::string_view name, bool utf8_too) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The host sees a name only up to a NUL: what it names is not this name.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (auto match = MatchSpelling(directory, std::string(name))) return match;
  if (!utf8_too) return std::nullopt;
  const auto utf8 = AsUtf8(name);
  return utf8 ? MatchSpelling(directory, *utf8) : std::nullopt;
}

}  // namespace

std::optional<std::string> MatchName(const fs::path& directory, std::string_view name, bool utf8_too) {
  auto found = Find(directory, name, utf8_too);
  if (!found) return std::nullopt;
  return std::move(found->name);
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
    auto found = Find(HostPath(root, names), name, utf8_too);
    if (!found || !found->is_directory) return std::nullopt;
    names.push_back(std::move(found->name));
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
