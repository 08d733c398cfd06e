// SPDX-License-Identifier: MIT
// Paints the cell grid on a terminal, sending only what changed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cell_grid.hpp"
#include "platform/terminal_capabilities.hpp"

namespace kx::platform {

class Renderer {
 public:
  // Sends only what `caps` lists: a terminal without colours gets none,
  // and its own colours show.
  explicit Renderer(bool utf8, TerminalCapabilities caps = {}) : utf8_(utf8), caps_(std::move(caps)) {}

  const TerminalCapabilities& capabilities() const { return caps_; }

  // The terminal's size in cells; a change forgets what it shows.
  void SetTerminalSize(int cols, int rows);

  // Another program has written on the terminal: nothing it shows, nor its
  // colours, cursor or shape, is assumed any more.
  void Forget();
  // Forgets, and erases the terminal before the next paint (after a resize
  // or a return from the background, when the terminal shows anything).
  void Invalidate();

  // Appends to `out` the bytes that bring the terminal to `grid` and `cursor`.
  void Paint(const CellGrid& grid, const PaintEvents& events, const CursorState& cursor, std::string& out);

  // Appends the bytes that hand the terminal back: colours reset, cursor
  // shown with the terminal's default shape.
  void Release(std::string& out);
  // Appends the reset of every mode a child may leave set beyond termios
  // (ChildResetSequence); where the cursor stands and the colours are then
  // not known, the cursor is shown. The reset moves the cursor.
  void ResetModes(std::string& out);
  // The same, with the cursor left where it was (saved around the reset):
  // for a terminal that did not say where a child left it, so that what
  // follows can go on from there. The colours and the character set the
  // restore brings back are reset again after it.
  void ResetModesKeepingCursor(std::string& out);

 private:
  struct Shadow {
    Cell cell;
    bool known = false;
  };

  void EnsureShadow(const CellGrid& grid);
  void SendClear(std::uint8_t attr, std::string& out);
  void SendScrolls(int count, int bottom_row, std::string& out);
  void SendCell(int row, int col, const Cell& cell, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetPen(std::uint8_t attr, bool glyph_is_blank, std::string& out);
  void SendFullPen(std::uint8_t visible, std::string& out);
  void SendCursor(const CursorState& cursor, int grid_cols, std::string& out);
  bool SameOnScreen(const Shadow& shown, const Cell& wanted) const;
  // The attribute as the terminal will show it.
  std::uint8_t Visible(std::uint8_t attr) const;
  bool HasColours() const;        // 8 at least
  bool HasBrightColours() const;  // 16
  const std::string& ForegroundParameter(std::uint8_t visible) const;
  const std::string& BackgroundParameter(std::uint8_t visible) const;
  // The shortest move from where the cursor stands; its size is the cost.
  std::string MoveSequence(int row, int col) const;
  bool RewritingCostsLessThanMoving(const CellGrid& grid, int row, int col) const;
  const Shadow& ShadowAt(int row, int col) const {
    return shadow_[static_cast<std::size_t>((row - 1) * shadow_cols_ + (col - 1))];
  }
  Shadow& ShadowAt(int row, int col) { return const_cast<Shadow&>(std::as_const(*this).ShadowAt(row, col)); }

  bool utf8_;
  TerminalCapabilities caps_;
  int term_cols_ = 80;
  int term_rows_ = 25;
  bool erase_first_ = false;
  bool scan_every_row_ = true;  // the shadow changed under rows the grid did not mark
  std::vector<Shadow> shadow_;
  int shadow_cols_ = 0;
  int shadow_rows_ = 0;
  std::optional<std::uint8_t> pen_;  // the attribute the terminal writes with
  std::optional<int> at_row_;        // where the terminal's cursor stands
  std::optional<int> at_col_;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
};

}  // namespace kx::platform
