// SPDX-License-Identifier: MIT
#include "support/vterm_readback.hpp"

#include <vterm.h>

#include "platform/cp437.hpp"

namespace kx::test {

namespace {

// Checks a paint by comparing the cells libvterm holds with the grid that was to be shown.
// PaintDifference feeds the bytes to a new terminal and hands its screen to GridDifference, which
// stops at the first differing cell and names its place and property. The small helpers bring both
// sides to comparable values.
bool Blank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 0xFF; }
int Indexed(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

}  // namespace

int AnsiIndexOfPc(int pc) {
  // Swaps bits 0 and 2 and keeps the bright bit: 1 becomes 4, 6 becomes 3, 12 becomes 9.
  const int base = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return base + (pc & 8);
}

std::string GridDifference(VTermScreen* screen, const platform::CellGrid& grid, int rows, int cols,
                           bool default_background_is_black) {
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      const platform::Cell& want = grid.at(row, col);
      if (want.foreign) continue;
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
      const std::string at = "row " + std::to_string(row) + " column " + std::to_string(col) + ": ";
      int bg = Indexed(cell.bg);
      if (bg < 0 && default_background_is_black) bg = 0;
      // Bit 7 is blink, not a bright background: attribute 0x9E has background 1, ANSI 4, and
      // blinks.
      if (bg != AnsiIndexOfPc((want.attr >> 4) & 7)) return at + "background";
      if (Blank(want.glyph)) {
        if (cell.chars[0] != 0 && cell.chars[0] != ' ' && cell.chars[0] != 0xA0) return at + "not blank";
        continue;
      }
      const int fg = want.attr & 0x0F;
      if (cell.chars[0] != static_cast<std::uint32_t>(platform::Cp437ToUnicode(want.glyph))) return at + "glyph";
      if (Indexed(cell.fg) != AnsiIndexOfPc(fg)) return at + "foreground";
      if (static_cast<bool>(cell.attrs.blink) != ((want.attr & 0x80) != 0)) return at + "blink";
    }
  }
  return "";
}

std::string PaintDifference(std::string_view bytes, const platform::CellGrid& grid) {
  VTerm* vt = vterm_new(grid.rows(), grid.cols());
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string why = GridDifference(screen, grid, grid.rows(), grid.cols(), true);
  vterm_free(vt);
  return why;
}

std::pair<int, int> CursorAfter(std::string_view bytes, int rows, int cols) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  vterm_free(vt);
  return {pos.row + 1, pos.col + 1};
}

}  // namespace kx::test
