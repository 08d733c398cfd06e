// SPDX-License-Identifier: MIT
// Environment entries as the host keeps them: NAME=value texts in their
// order. Looked up and set by name, so that no caller cuts an entry at a
// counted length.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

// The value of the first entry spelled exactly NAME=..., if there is one.
std::optional<std::string_view> FindValue(const std::vector<std::string>& entries, std::string_view name);

// The value of the first entry NAME=..., or "" when there is none.
std::string EntryValue(const std::vector<std::string>& entries, std::string_view name);

// The value of the last entry NAME=...: the one a shell's variable takes
// when the environment holds several.
std::optional<std::string_view> FindLastValue(const std::vector<std::string>& entries, std::string_view name);

// Leaves NAME=value as the only entry of that name, in the place of the first.
void SetOnlyValue(std::vector<std::string>& entries, std::string_view name, std::string_view value);

// Puts NAME=value in place of the first entry NAME=..., or adds it at the end.
void SetValue(std::vector<std::string>& entries, std::string_view name, std::string_view value);

// An entry whose name begins with a prefix: the whole entry, the rest of its
// name, and its value.
struct PrefixedEntry {
  std::string_view whole;
  std::string_view name_rest;
  std::string_view value;
};

// Every entry whose name begins with prefix, in the entries' order.
std::vector<PrefixedEntry> EntriesWithPrefix(const std::vector<std::string>& entries, std::string_view prefix);

// The text the NO87 entry asks to be shown, if any: its value with leading
// blanks skipped, when not empty.
std::optional<std::string> No87Text(const std::vector<std::string>& entries);

}  // namespace kx::platform
