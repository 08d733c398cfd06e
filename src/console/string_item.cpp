// SPDX-License-Identifier: MIT
#include "console/string_item.hpp"

namespace kx::console {

// Skips leading blanks, then takes either a quoted item, which may hold commas, or a bare one that
// runs to the end of the answer. An empty answer gives an empty item, not nullopt.
std::optional<std::string> ParseStringItem(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t' || answer[i] == '\n')) ++i;
  std::string item;
  if (i < answer.size() && answer[i] == '"') {
    const std::size_t close = answer.find('"', i + 1);
    // Without a closing quote the rest of the answer is the item, trailing spaces included.
    if (close == std::string_view::npos) return std::string(answer.substr(i + 1));
    item = std::string(answer.substr(i + 1, close - i - 1));
    for (std::size_t k = close + 1; k < answer.size(); ++k) {
      if (answer[k] != ' ') return std::nullopt;
    }
    return item;
  }
  const std::size_t comma = answer.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;  // a second item was not asked for
  item = std::string(answer.substr(i));
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

}  // namespace kx::console
