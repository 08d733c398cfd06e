// SPDX-License-Identifier: MIT
#include "system/drive_map.hpp"

#include <string_view>

#include "platform/environment_entries.hpp"

namespace kx::system {

namespace fs = std::filesystem;

namespace {

// Keeps a table of 26 optional host roots, filled from environment entries, and answers in both
// directions: from a letter to its root, and from a host path back to a letter and the names below
// that root. Roots and looked-up paths both pass through Canonical, so that links and dot names do
// not keep a path from matching its root. FromEnvironment fills the table; the look-ups only read
// it.
constexpr std::string_view kPrefix = "KALDOREX_DRIVE_";

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : result;
}

}  // namespace

DriveMap DriveMap::FromEnvironment(const std::vector<std::string>& entries) {
  std::vector<std::string> refused;
  return FromEnvironment(entries, nullptr, refused);
}

DriveMap DriveMap::FromEnvironment(const std::vector<std::string>& entries, const DirectoryTest& is_directory,
                                   std::vector<std::string>& refused) {
  DriveMap map;
  bool any = false;
  std::array<bool, 26> decided{};  // the first entry of a letter wins, refused or not
  for (const platform::PrefixedEntry& entry : platform::EntriesWithPrefix(entries, kPrefix)) {
    if (entry.name_rest.size() != 1) continue;
    const char letter = entry.name_rest[0];
    const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (upper < 'A' || upper > 'Z') continue;
    auto& root = map.roots_[static_cast<std::size_t>(upper - 'A')];
    const std::string value(entry.value);
    // An empty value does not decide its letter: a later entry may still map it, and C: still
    // becomes "/" when nothing else is set.
    if (value.empty() || decided[static_cast<std::size_t>(upper - 'A')]) continue;
    decided[static_cast<std::size_t>(upper - 'A')] = true;
    any = true;
    if (is_directory && !is_directory(value)) {
      refused.emplace_back(entry.whole);
      continue;
    }
    root = Canonical(value);
  }
  if (!any) map.roots_['C' - 'A'] = fs::path("/");
  return map;
}

std::optional<fs::path> DriveMap::RootOf(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return roots_[static_cast<std::size_t>(letter - 'A')];
}

char DriveMap::FirstLetter() const {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i]) return static_cast<char>('A' + i);
  }
  return 'C';
}

std::optional<DriveMap::Location> DriveMap::Locate(const fs::path& host_path) const {
  const fs::path target = Canonical(host_path);
  std::optional<Location> best;
  std::size_t best_depth = 0;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i]) continue;
    const fs::path& root = *roots_[i];
    auto r = root.begin();
    auto t = target.begin();
    std::size_t depth = 0;
    for (; r != root.end() && t != target.end() && *r == *t; ++r, ++t) ++depth;
    // A trailing empty name ("/srv/bbs/") counts as the end of the root.
    if (r != root.end() && !(r->empty() && std::next(r) == root.end())) continue;
    // The deepest root wins. With C: at "/" and D: at "/srv", the path /srv/bbs matches C: at
    // depth 1 and D: at depth 2, so the answer is D: with {"bbs"}. On equal depth the earlier
    // letter stays.
    if (best && depth <= best_depth) continue;
    Location location{static_cast<char>('A' + i), {}};
    for (; t != target.end(); ++t) {
      if (!t->empty()) location.names.push_back(t->string());
    }
    best = location;
    best_depth = depth;
  }
  return best;
}

}  // namespace kx::system
