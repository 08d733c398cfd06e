// SPDX-License-Identifier: MIT
// A grid read back from libvterm's screen, cell by cell: how the bench and
// the painter's fuzz target check that a paint shows what it should.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/cell_grid.hpp"

struct VTermScreen;

namespace kx::test {

// The PC colour `pc` (0-15) as the ANSI index a terminal shows: the tests'
// own reading of the colour order, written apart from the renderer's so
// that they check it.
int AnsiIndexOfPc(int pc);

// "" when libvterm's `screen` shows `grid` in its first `rows` x `cols`
// cells (glyph and background; foreground and blink where not blank; cells
// another program wrote are not looked at), else where it does not.
// `default_background_is_black`: a cell on the terminal's default
// background counts as black (a paint that erased with SGR 49 or 0).
std::string GridDifference(VTermScreen* screen, const platform::CellGrid& grid, int rows, int cols,
                           bool default_background_is_black);

// The same for `bytes` written to a fresh terminal of the grid's size.
std::string PaintDifference(std::string_view bytes, const platform::CellGrid& grid);

// Where the cursor stands (row, column from 1) after `bytes` are written to
// a fresh terminal of that size.
std::pair<int, int> CursorAfter(std::string_view bytes, int rows, int cols);

}  // namespace kx::test
