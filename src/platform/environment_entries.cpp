// SPDX-License-Identifier: MIT
#include "platform/environment_entries.hpp"

namespace kx::platform {
namespace {

// Searches a list of NAME=value texts in order, with the first match winning for reading and
// replacing alike. Lookups by name go through ValueIfNamed, which wants the whole name, while
// EntriesWithPrefix compares only its beginning. The views returned point into the caller's
// strings, so they must not be used after those entries change or the list grows.
constexpr char kSeparator = '=';

// The value of an entry whose name is exactly `name`.
std::optional<std::string_view> ValueIfNamed(std::string_view entry, std::string_view name) {
  // The size test comes first to keep the index in range. For the name PATH, PATHX=1 fails at the
  // separator, while PATH= gives an empty value.
  if (entry.size() <= name.size() || entry[name.size()] != kSeparator || !entry.starts_with(name)) return std::nullopt;
  return entry.substr(name.size() + 1);
}

}  // namespace

std::optional<std::string_view> FindValue(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    if (const auto value = ValueIfNamed(entry, name)) return value;
  }
  return std::nullopt;
}

std::string EntryValue(const std::vector<std::string>& entries, std::string_view name) {
  return std::string(FindValue(entries, name).value_or(std::string_view()));
}

void SetValue(std::vector<std::string>& entries, std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + kSeparator + std::string(value);
  for (std::string& e : entries) {
    if (ValueIfNamed(e, name)) {
      e = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

std::optional<std::string_view> FindLastValue(const std::vector<std::string>& entries, std::string_view name) {
  std::optional<std::string_view> last;
  for (const std::string& entry : entries) {
    if (const auto value = ValueIfNamed(entry, name)) last = value;
  }
  return last;
}

void SetOnlyValue(std::vector<std::string>& entries, std::string_view name, std::string_view value) {
  SetValue(entries, name, value);
  bool first = true;
  std::erase_if(entries, [&](const std::string& e) {
    if (!ValueIfNamed(e, name)) return false;
    if (first) {
      first = false;
      return false;
    }
    return true;
  });
}

std::vector<PrefixedEntry> EntriesWithPrefix(const std::vector<std::string>& entries, std::string_view prefix) {
  std::vector<PrefixedEntry> found;
  for (const std::string_view entry : entries) {
    if (!entry.starts_with(prefix)) continue;
    // The search starts after the prefix: with prefix AB, ABC=1=2 gives the rest C and the value
    // 1=2.
    const std::size_t separator = entry.find(kSeparator, prefix.size());
    if (separator == std::string_view::npos) continue;
    found.push_back({entry, entry.substr(prefix.size(), separator - prefix.size()), entry.substr(separator + 1)});
  }
  return found;
}

std::optional<std::string> No87Text(const std::vector<std::string>& entries) {
  const auto value = FindValue(entries, "NO87");
  if (!value) return std::nullopt;
  const std::size_t start = value->find_first_not_of(' ');
  // A value of spaces alone counts as no text, like a missing entry.
  if (start == std::string_view::npos) return std::nullopt;
  return std::string(value->substr(start));
}

}  // namespace kx::platform
