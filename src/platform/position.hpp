// SPDX-License-Identifier: MIT
// A place on the screen, as the console and the terminal count it: 1-based
// row and column.
#pragma once

namespace kx::platform {

struct Position {
  int row = 1;
  int col = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace kx::platform
