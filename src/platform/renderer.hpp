// Paints the cell grid on a terminal, sending only what changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_grid.hpp"

namespace kx::platform {

// Every mode a child may leave set that termios does not hold, back to the
// state the program paints in (xterm's sequences; see the glossary in
// renderer.cpp). Leaving the alternate screen comes first: it restores a
// saved cursor state, which the rest then overrides. The scroll region and
// origin resets move the cursor to the top-left corner.
inline constexpr std::string_view kModeResetSequence =
    "\x1b[?1049l"                                          // the normal screen
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l"          // no mouse reports
    "\x1b[?2004l"                                          // no bracketed paste
    "\x1b[?1l\x1b>"                                        // normal cursor keys and keypad
    "\x1b[?6l\x1b[r"                                       // no origin mode, the whole screen scrolls
    "\x1b[?7h"                                             // autowrap
    "\x1b(B"                                               // G0 is ASCII
    "\x1b[0m\x1b[?25h";                                    // plain colours, cursor shown
// Hands the terminal back: colours reset, the cursor shown with the
// terminal's default shape.
inline constexpr std::string_view kReleaseSequence = "\x1b[0m\x1b[0 q\x1b[?25h";

class Renderer {
 public:
  // Without `colours` no colour is sent: the terminal's own colours show,
  // with blink kept.
  explicit Renderer(bool utf8, bool colours = true) : utf8_(utf8), colours_(colours) {}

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
  // Appends kModeResetSequence; where the cursor stands and the colours
  // are then not known, the cursor is shown.
  void ResetModes(std::string& out);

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
  void SendCursor(const CursorState& cursor, int grid_cols, std::string& out);
  bool SameOnScreen(const Shadow& shown, const Cell& wanted) const;
  // The attribute as the terminal will show it.
  std::uint8_t Visible(std::uint8_t attr) const;
  int MoveCost(int row, int col) const;
  Shadow& ShadowAt(int row, int col) { return shadow_[static_cast<std::size_t>((row - 1) * shadow_cols_ + (col - 1))]; }

  bool utf8_;
  bool colours_;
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
