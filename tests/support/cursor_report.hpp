// SPDX-License-Identifier: MIT
// The terminal's side of the cursor position question, for the fakes and
// the pseudo-terminal runner that stand in for a terminal.
#pragma once

#include <string>
#include <string_view>

namespace kx::test {

// What the program sends to ask where the cursor is (DSR 6).
inline constexpr std::string_view kCursorQuery = "\x1b[6n";

// A terminal's answer to it (CPR): ESC [ row ; col R, 1-based.
inline std::string CursorReport(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
}

}  // namespace kx::test
