// SPDX-License-Identifier: MIT
// The cell screen as plain data: what the console writes and the renderer paints.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace kx::platform {

// The fields of a PC text attribute byte.
inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr std::uint8_t kBackgroundMask = 0x70;
inline constexpr std::uint8_t kForegroundMask = 0x0F;
inline constexpr std::uint8_t kBrightBit = 0x08;
inline constexpr std::uint8_t kColourMask = 0x07;  // a foreground without its brightness
// The PC's plain pair, light grey on black, and its reverse, black on light grey.
inline constexpr std::uint8_t kPlainAttr = 0x07;
inline constexpr std::uint8_t kReverseAttr = 0x70;

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue;
// the brightness bit (8) stays where it is.
constexpr int AnsiColourOf(int pc) { return (((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)) + (pc & kBrightBit); }

// A glyph that shows only its background: space, NUL and 0xFF.
constexpr bool IsBlankGlyph(std::uint8_t glyph) { return glyph == ' ' || glyph == 0x00 || glyph == 0xFF; }

struct Cell {
  std::uint8_t glyph = ' ';        // code page 437 byte
  std::uint8_t attr = kPlainAttr;  // blink bit, background 0-7, foreground 0-15
  // The terminal shows something another program wrote here; the renderer
  // leaves such a cell alone until the console writes it again.
  bool foreign = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape { Hidden, Normal, Insert };

struct CursorState {
  int row = 1;  // 1-based
  int col = 1;  // 1-based, at most the grid width
  CursorShape shape = CursorShape::Hidden;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class CellGrid {
 public:
  CellGrid(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  Cell& at(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[Index(row, col)]; }

 private:
  std::size_t Index(int row, int col) const { return static_cast<std::size_t>((row - 1) * cols_ + (col - 1)); }
  int cols_;
  int rows_;
  std::vector<Cell> cells_;
};

// What happened to the grid since the last paint, beyond cell changes, so
// the renderer can send it as the terminal's own operation.
struct PaintEvents {
  bool cleared = false;  // the whole grid was blanked in `clear_attr`
  std::uint8_t clear_attr = kPlainAttr;
  int scrolls = 0;             // text window scrolls up by one row, after the clear
  int scroll_bottom_row = 24;  // the window is rows 1..scroll_bottom_row
  int beeps = 0;
  std::bitset<64> dirty_rows;  // bit r-1: row r may have changed cells
};

}  // namespace kx::platform
