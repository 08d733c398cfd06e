// SPDX-License-Identifier: MIT
#include "system/env_expansion.hpp"

#include "platform/environment_entries.hpp"

namespace kx::system {

namespace {

bool NameStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string ExpandParameters(std::string_view value, const std::vector<std::string>& environment,
                             std::string_view directory) {
  const auto lookup = [&](std::string_view name) -> std::string {
    if (name == "PWD") return std::string(directory);
    return std::string(platform::FindLastValue(environment, name).value_or(""));
  };
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '$' || i + 1 >= value.size()) {
      out += value[i++];
      continue;
    }
    if (value[i + 1] == '{') {
      const std::size_t close = value.find('}', i + 2);
      const std::string_view name =
          close == std::string_view::npos ? std::string_view() : value.substr(i + 2, close - i - 2);
      bool plain_name = !name.empty() && NameStart(name.front());
      for (const char c : name) plain_name = plain_name && NamePart(c);
      if (plain_name) {
        out += lookup(name);
        i = close + 1;
        continue;
      }
    } else if (NameStart(value[i + 1])) {
      std::size_t end = i + 1;
      while (end < value.size() && NamePart(value[end])) ++end;
      out += lookup(value.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    out += value[i++];
  }
  return out;
}

}  // namespace kx::system
