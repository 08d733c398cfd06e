// SPDX-License-Identifier: MIT
// The cell screen: the grid, the print position, the text attribute and the
// scrolling text window. Pure data; the renderer paints it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cell_grid.hpp"

namespace kx::console {

class Screen {
 public:
  Screen(int cols, int rows);

  // Writing through this reference may touch any row: all count as changed.
  platform::CellGrid& grid() {
    events_.dirty_rows.set();
    return grid_;
  }
  const platform::CellGrid& grid() const { return grid_; }
  int cols() const { return grid_.cols(); }
  int rows() const { return grid_.rows(); }
  int window_bottom() const { return grid_.rows() - 1; }

  // Print position: row 1..rows, column 1..cols+1 (cols+1: deferred wrap).
  int row() const { return row_; }
  int col() const { return col_; }
  void SetPosition(int row, int col);

  std::uint8_t attr() const { return attr_; }
  void SetAttr(std::uint8_t attr) { attr_ = attr; }

  // A byte as write character takes it: the control codes that act, or a glyph.
  void WriteCharacter(std::uint8_t code);
  // A byte always shown as its glyph, with the wrap and scroll rules.
  void WriteGlyph(std::uint8_t code);
  // Glyphs that fit on the current row without a wrap, stored in one go.
  void WriteBlock(std::string_view text);
  void LineEnd();
  // Blanks every row in the current attribute; print position (1, 1).
  void Clear();
  // Blanks the text window only (code 0x0C).
  void ClearWindow();
  void Beep() { ++events_.beeps; }
  void FillRow(int row, std::uint8_t glyph, std::uint8_t attr);

  // Every cell now shows what another program left on the terminal.
  void MarkAllForeign();

  // What the renderer must know beyond cell contents; cleared when taken.
  platform::PaintEvents TakeEvents();
  // Counts every scroll of the text window, for code that tracks a row.
  long scroll_count() const { return scroll_count_; }

 private:
  void ScrollWindow();
  void AdvanceRow();
  void Touch(int row) { events_.dirty_rows.set(static_cast<std::size_t>(row - 1)); }

  platform::CellGrid grid_;
  int row_ = 1;
  int col_ = 1;
  std::uint8_t attr_ = platform::kPlainAttr;
  platform::PaintEvents events_;
  long scroll_count_ = 0;
};

}  // namespace kx::console
