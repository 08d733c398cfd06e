// SPDX-License-Identifier: MIT
#include "console/fitted_lines.hpp"

namespace kx::console {

std::vector<std::string> FittedLines(std::string_view text, int width_cols, int most_rows) {
  std::vector<std::string> lines;
  if (width_cols <= 0 || most_rows <= 0) return lines;
  const auto width = static_cast<std::size_t>(width_cols);
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) break;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (word.size() > width) word = word.substr(0, width);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.size() > static_cast<std::size_t>(most_rows)) lines.resize(static_cast<std::size_t>(most_rows));
  return lines;
}

}  // namespace kx::console
