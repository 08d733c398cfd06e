// SPDX-License-Identifier: MIT
// The program's screens drawn over a recording terminal: their grids and
// the bytes the program sends for them, beside ncurses painting the same
// grids and a lower bound computed from them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/screen.hpp"

namespace kx::bench {

struct ScreenSample {
  std::string name;
  console::Screen screen{80, 25};
  std::size_t program_bytes = 0;  // all the program sent for it, clear and cursor included
  std::size_t paint_bytes = 0;    // the paint of its cells on the cleared terminal
  std::string paint_sent;         // that paint with the clear before it
  // Where the terminal's cursor stood when the screen began: the top left
  // for a first screen, else where the screen before it left the cursor.
  std::pair<int, int> start_cursor{1, 1};
};

std::vector<ScreenSample> DrawEveryScreen();

// Bytes ncurses (TERM=xterm-256color) sends to paint `screen` on an erased
// terminal; `all_sent` gets its whole output, set-up and erase included.
std::size_t NcursesBytes(const console::Screen& screen, std::string* all_sent = nullptr);
// The least any painter can send without REP to paint `screen` on a
// terminal erased in the attribute of its first cell, the cursor at
// `start_cursor` (see the derivation beside the code).
std::size_t LowerBoundBytes(const console::Screen& screen, std::pair<int, int> start_cursor);

struct PromptBytes {
  std::size_t identical_repaint = 0;
  std::size_t one_character_echo = 0;
  std::size_t paste_255 = 0;
  std::size_t redo_sequence = 0;
};
PromptBytes MeasurePromptBytes();

}  // namespace kx::bench
