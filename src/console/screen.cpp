// SPDX-License-Identifier: MIT
#include "console/screen.hpp"

#include <algorithm>

namespace kx::console {

using platform::Cell;

// The scroll region ends at the row above the last one, as window_bottom() has it; TakeEvents sets
// the same value again after each reset.
Screen::Screen(int cols, int rows) : grid_(cols, rows) { events_.scroll_bottom_row = rows - 1; }

void Screen::SetPosition(int row, int col) {
  row_ = std::clamp(row, 1, rows());
  col_ = std::clamp(col, 1, cols() + 1);
}

void Screen::FillRow(int row, std::uint8_t glyph, std::uint8_t attr) {
  Touch(row);
  std::fill_n(&grid_.at(row, 1), cols(), Cell{glyph, attr, false});
}

// Rows are copied from the top down, so each is read before it is overwritten; the row below the
// window keeps its cells. TakeEvents and Clear reset events_.scrolls, while scroll_count_ only
// grows, so a caller can subtract two readings to see how far its row has moved.
void Screen::ScrollWindow() {
  const int bottom = window_bottom();
  for (int r = 1; r < bottom; ++r) {
    for (int c = 1; c <= cols(); ++c) grid_.at(r, c) = grid_.at(r + 1, c);
  }
  FillRow(bottom, ' ', attr_);
  events_.dirty_rows.set();
  ++events_.scrolls;
  ++scroll_count_;
}

void Screen::AdvanceRow() {
  if (row_ >= rows()) row_ = window_bottom();  // below the window counts as its bottom row
  if (row_ == window_bottom()) {
    ScrollWindow();
  } else {
    ++row_;
  }
}

void Screen::LineEnd() {
  col_ = 1;
  AdvanceRow();
}

void Screen::WriteGlyph(std::uint8_t code) {
  // The wrap waits for the next glyph: with 80 columns, the 80th leaves col_ at 81 and nothing
  // scrolls until an 81st comes.
  if (col_ > cols()) LineEnd();
  Touch(row_);
  grid_.at(row_, col_) = Cell{code, attr_, false};
  ++col_;
}

// No wrap is checked here: col_ - 1 plus the text's length must not exceed cols(), or the cell
// pointer runs past the row.
void Screen::WriteBlock(std::string_view text) {
  if (text.empty()) return;  // the position may stand past the last column
  Touch(row_);
  Cell* cell = &grid_.at(row_, col_);
  for (const char c : text) *cell++ = Cell{static_cast<std::uint8_t>(c), attr_, false};
  col_ += static_cast<int>(text.size());
}

void Screen::WriteCharacter(std::uint8_t code) {
  const int bottom = window_bottom();
  switch (code) {
    case 0x07: Beep(); return;
    // Writes at least one blank, then up to the next stop (1, 9, 17 and so on): from column 3, six
    // blanks lead to column 9. The second test ends the tab at the row's end.
    case 0x09: do { WriteGlyph(' ');
      } while ((col_ - 1) % 8 != 0 && col_ <= cols());
      return;
    case 0x0A:
    case 0x0D: LineEnd(); return;
    case 0x0B:
      row_ = 1;
      col_ = 1;
      return;
    case 0x0C: ClearWindow(); return;
    case 0x1C:  // right
      if (col_ < cols()) {
        ++col_;
      } else if (row_ < bottom) {
        ++row_;
        col_ = 1;
      }
      return;
    case 0x1D:  // left
      if (col_ > 1) {
        col_ = std::min(col_ - 1, cols());
      } else if (row_ > 1) {
        --row_;
        col_ = cols();
      }
      return;
    case 0x1E:  // up
      if (row_ > 1) --row_;
      return;
    case 0x1F:  // down
      if (row_ < bottom) ++row_;
      return;
    default: WriteGlyph(code);
  }
}

void Screen::Clear() {
  for (int r = 1; r <= rows(); ++r) FillRow(r, ' ', attr_);
  row_ = 1;
  col_ = 1;
  events_.cleared = true;
  events_.clear_attr = attr_;
  events_.scrolls = 0;  // nothing scrolled before the clear matters
}

void Screen::ClearWindow() {
  for (int r = 1; r <= window_bottom(); ++r) FillRow(r, ' ', attr_);
  row_ = 1;
  col_ = 1;
}

// The mark goes cell by cell as new glyphs are stored, and moves along with a cell that scrolls.
void Screen::MarkAllForeign() {
  events_.dirty_rows.set();
  for (int r = 1; r <= rows(); ++r) {
    for (int c = 1; c <= cols(); ++c) grid_.at(r, c).foreign = true;
  }
}

platform::PaintEvents Screen::TakeEvents() {
  platform::PaintEvents taken = events_;
  events_ = platform::PaintEvents{};  // nothing has changed since
  events_.scroll_bottom_row = window_bottom();
  return taken;
}

}  // namespace kx::console
