// SPDX-License-Identifier: MIT
// A text laid out in a small window: broken at blanks into lines no wider
// than the window, so that no word is split across two of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx::console {

// `text` (single-byte characters) in lines of at most `width_cols`, broken
// at blanks, the words unchanged; a word wider than the window is cut at its
// edge. At most `most_rows` lines: those that fit.
std::vector<std::string> FittedLines(std::string_view text, int width_cols, int most_rows);

}  // namespace kx::console
