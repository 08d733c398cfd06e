// The program's screens drawn over a recording terminal: their grids and
// the bytes the program sends for them, beside ncurses painting the same
// grids and a lower bound computed from them.
#pragma once

#include <string>
#include <vector>

#include "console/screen.hpp"

namespace kx::bench {

struct ScreenSample {
  std::string name;
  console::Screen screen{80, 25};
  std::size_t program_bytes = 0;  // all the program sent for it, clear and cursor included
  std::size_t paint_bytes = 0;    // the paint of its cells on the cleared terminal
};

// What the renderer sends to paint `screen` on a terminal its clear screen erased.
std::size_t PaintFromCleared(const console::Screen& screen);

std::vector<ScreenSample> DrawEveryScreen();

// Bytes ncurses (TERM=xterm-256color) sends to paint `screen` on an erased terminal.
std::size_t NcursesBytes(const console::Screen& screen);
// What any painter must send at least: the glyphs of each row from its first
// to its last non-blank cell, one cursor move a row, one SGR a colour change.
std::size_t LowerBoundBytes(const console::Screen& screen);

struct PromptBytes {
  std::size_t identical_repaint = 0;
  std::size_t one_character_echo = 0;
  std::size_t paste_255 = 0;
  std::size_t redo_sequence = 0;
};
PromptBytes MeasurePromptBytes();

}  // namespace kx::bench
