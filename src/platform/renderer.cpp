// Escape sequences sent (ECMA-48 / xterm):
//   CSI r;c H     CUP, cursor to row r, column c (CSI r H for column 1)
//   CSI n C/D     CUF/CUB, cursor n columns right/left; CR and LF for the next row
//   CSI 2 J       ED, erase the whole display in the current background
//   CSI t;b r     DECSTBM, scroll region rows t..b; CSI r resets it (and homes)
//   CSI n S       SU, scroll the region up n rows
//   CSI ... m     SGR: 0 reset, 5/25 blink on/off, 30-37/90-97 foreground,
//                 40-47 background
//   CSI ? 25 l/h  DECTCEM, hide/show the cursor
//   CSI n SP q    DECSCUSR: 0 terminal default, 2 steady block, 4 steady underline
//   BEL           the beep
// REP is never sent: terminals disagree on what it repeats after a
// multi-byte character.
#include "platform/renderer.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace kx::platform {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

int ForegroundSgr(std::uint8_t attr) {
  const int fg = attr & 0x0F;
  return (fg & 8 ? 90 : 30) + AnsiColour(fg & 7);
}
int BackgroundSgr(std::uint8_t attr) { return 40 + AnsiColour((attr >> 4) & 7); }

bool IsBlankGlyph(std::uint8_t glyph) { return glyph == ' ' || glyph == 0x00 || glyph == 0xFF; }

void AppendNumber(int n, std::string& out) { out += std::to_string(n); }

}  // namespace

void Renderer::SetTerminalSize(int cols, int rows) {
  if (cols == term_cols_ && rows == term_rows_) return;
  term_cols_ = cols;
  term_rows_ = rows;
  Forget();
}

void Renderer::Forget() {
  scan_every_row_ = true;
  for (auto& s : shadow_) s.known = false;
  pen_.reset();
  at_row_.reset();
  at_col_.reset();
  cursor_visible_.reset();
  cursor_shape_.reset();
}

void Renderer::Invalidate() {
  Forget();
  erase_first_ = true;
}

void Renderer::EnsureShadow(const CellGrid& grid) {
  if (shadow_cols_ == grid.cols() && shadow_rows_ == grid.rows()) return;
  shadow_cols_ = grid.cols();
  shadow_rows_ = grid.rows();
  shadow_.assign(static_cast<std::size_t>(shadow_cols_ * shadow_rows_), Shadow{});
  scan_every_row_ = true;
}

std::uint8_t Renderer::Visible(std::uint8_t attr) const {
  // Without colours every cell is the terminal's default pair, shown as 7 on 0.
  return colours_ ? attr : static_cast<std::uint8_t>((attr & kBlinkBit) | 0x07);
}

bool Renderer::SameOnScreen(const Shadow& shown, const Cell& wanted) const {
  if (!shown.known) return false;
  if (shown.cell.glyph != wanted.glyph) return false;
  const std::uint8_t attr = Visible(wanted.attr);
  // A blank shows only its background: neither its foreground nor blink.
  if (IsBlankGlyph(wanted.glyph)) return ((shown.cell.attr ^ attr) & 0x70) == 0;
  return shown.cell.attr == attr;
}

void Renderer::SetPen(std::uint8_t wanted, bool glyph_is_blank, std::string& out) {
  const std::uint8_t attr = Visible(wanted);
  if (!pen_) {
    out += "\x1b[0";
    if (attr & kBlinkBit) out += ";5";
    if (colours_) {
      out += ';';
      AppendNumber(ForegroundSgr(attr), out);
      out += ';';
      AppendNumber(BackgroundSgr(attr), out);
    }
    out += 'm';
    pen_ = attr;
    return;
  }
  const std::uint8_t pen = *pen_;
  const bool fg_differs = !glyph_is_blank && ((pen ^ attr) & 0x0F) != 0;
  const bool bg_differs = ((pen ^ attr) & 0x70) != 0;
  const bool blink_differs = !glyph_is_blank && ((pen ^ attr) & kBlinkBit) != 0;
  if (!fg_differs && !bg_differs && !blink_differs) return;
  out += "\x1b[";
  bool first = true;
  auto part = [&](int n) {
    if (!first) out += ';';
    first = false;
    AppendNumber(n, out);
  };
  if (blink_differs) part(attr & kBlinkBit ? 5 : 25);
  if (fg_differs) part(ForegroundSgr(attr));
  if (bg_differs) part(BackgroundSgr(attr));
  out += 'm';
  // A blank is written with the pen's foreground and blink.
  pen_ = static_cast<std::uint8_t>((attr & 0x70) | ((blink_differs ? attr : pen) & kBlinkBit) |
                                   ((fg_differs ? attr : pen) & 0x0F));
}

int Renderer::MoveCost(int row, int col) const {
  if (at_row_ && at_col_) {
    if (*at_row_ == row && *at_col_ == col) return 0;
    if (*at_row_ == row) {
      if (col == 1) return 1;  // CR
      const int n = std::abs(col - *at_col_);
      return 3 + (n > 1 ? static_cast<int>(std::to_string(n).size()) : 0);
    }
  }
  const int cup = 4 + static_cast<int>(std::to_string(row).size()) +
                  (col > 1 ? 1 + static_cast<int>(std::to_string(col).size()) : 0);
  const int down = LineFeedsCost(row, col);
  return down >= 0 && down < cup ? down : cup;
}

int Renderer::LineFeedsCost(int row, int col) const {
  if (!at_row_ || !at_col_ || row <= *at_row_ || row > term_rows_) return -1;
  if (col != 1 && col != *at_col_) return -1;
  return (row - *at_row_) + (col == 1 && *at_col_ != 1 ? 1 : 0);
}

void Renderer::MoveTo(int row, int col, std::string& out) {
  if (at_row_ && at_col_ && *at_row_ == row && *at_col_ == col) return;
  if (at_row_ && at_col_ && *at_row_ == row) {
    if (col == 1) {
      out += '\r';
    } else {
      const int n = col - *at_col_;
      out += "\x1b[";
      if (std::abs(n) > 1) AppendNumber(std::abs(n), out);
      out += n > 0 ? 'C' : 'D';
    }
  } else if (const int down = LineFeedsCost(row, col); down >= 0 && down <= MoveCost(row, col)) {
    // The output is raw, so LF moves straight down; it never scrolls here
    // because the rows below exist and no scroll region is left set.
    if (col == 1 && *at_col_ != 1) out += '\r';
    out.append(static_cast<std::size_t>(row - *at_row_), '\n');
  } else {
    out += "\x1b[";
    if (row > 1 || col > 1) AppendNumber(row, out);
    if (col > 1) {
      out += ';';
      AppendNumber(col, out);
    }
    out += 'H';
  }
  at_row_ = row;
  at_col_ = col;
}

void Renderer::SendCell(int row, int col, const Cell& cell, std::string& out) {
  MoveTo(row, col, out);
  const bool blank = IsBlankGlyph(cell.glyph);
  SetPen(cell.attr, blank, out);
  out += GlyphBytes(cell.glyph, utf8_);
  Shadow& s = ShadowAt(row, col);
  s.known = true;
  s.cell = Cell{cell.glyph, blank ? *pen_ : Visible(cell.attr), false};
  if (col >= term_cols_) {
    // The terminal now waits to wrap; where its cursor goes next differs
    // between terminals, so the next move is absolute.
    at_row_.reset();
    at_col_.reset();
  } else {
    at_col_ = col + 1;
  }
}

void Renderer::SendClear(std::uint8_t attr, std::string& out) {
  SetPen(attr, true, out);
  out += "\x1b[2J";
  scan_every_row_ = true;
  for (auto& s : shadow_) s = Shadow{Cell{' ', *pen_, false}, true};
}

void Renderer::SendScrolls(int count, int bottom_row, std::string& out) {
  const int bottom = std::min(bottom_row, term_rows_);
  if (bottom < 1 || count < 1) return;
  count = std::min(count, bottom);
  const bool whole_terminal = bottom == term_rows_;
  if (!whole_terminal) {
    out += "\x1b[1;";
    AppendNumber(bottom, out);
    out += 'r';
  }
  out += "\x1b[";
  if (count > 1) AppendNumber(count, out);
  out += 'S';
  if (!whole_terminal) {
    out += "\x1b[r";
    at_row_ = 1;  // resetting the region homes the cursor
    at_col_ = 1;
  }
  // Move the shadow with the terminal: rows come up, new rows are blank in
  // the pen's background.
  const int rows = std::min(bottom, shadow_rows_);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= shadow_cols_; ++col) {
      const int from = row + count;
      if (from <= rows) {
        ShadowAt(row, col) = ShadowAt(from, col);
      } else if (from <= shadow_rows_ && bottom < bottom_row) {
        ShadowAt(row, col).known = false;  // came from a row the terminal does not have
      } else {
        ShadowAt(row, col) = pen_ ? Shadow{Cell{' ', *pen_, false}, true} : Shadow{};
      }
    }
  }
}

void Renderer::Paint(const CellGrid& grid, const PaintEvents& events, const CursorState& cursor, std::string& out) {
  EnsureShadow(grid);
  if (events.cleared || erase_first_) {
    SendClear(events.cleared ? events.clear_attr : std::uint8_t{0x07}, out);
    erase_first_ = false;
  }
  if (events.scrolls > 0) SendScrolls(events.scrolls, events.scroll_bottom_row, out);

  const int rows = std::min(grid.rows(), term_rows_);
  const int cols = std::min(grid.cols(), term_cols_);
  for (int row = 1; row <= rows; ++row) {
    if (!scan_every_row_ && !events.dirty_rows.test(static_cast<std::size_t>(row - 1))) continue;
    int col = 1;
    while (col <= cols) {
      const Cell& wanted = grid.at(row, col);
      if (wanted.foreign || SameOnScreen(ShadowAt(row, col), wanted)) {
        ++col;
        continue;
      }
      // A short run of unchanged cells before this one may cost less to
      // write again than to move over.
      if (at_row_ && at_col_ && *at_row_ == row && *at_col_ < col && pen_) {
        int rewrite = 0;
        bool possible = true;
        for (int c = *at_col_; c < col && possible; ++c) {
          const Shadow& s = ShadowAt(row, c);
          const Cell& g = grid.at(row, c);
          const std::uint8_t attr = Visible(g.attr);
          possible = s.known && !g.foreign && (attr == *pen_ || (IsBlankGlyph(g.glyph) && ((attr ^ *pen_) & 0x70) == 0));
          rewrite += static_cast<int>(GlyphBytes(g.glyph, utf8_).size());
        }
        if (possible && rewrite <= MoveCost(row, col)) {
          for (int c = *at_col_; c < col; ++c) SendCell(row, c, grid.at(row, c), out);
        }
      }
      SendCell(row, col, wanted, out);
      ++col;
    }
  }

  scan_every_row_ = false;
  SendCursor(cursor, grid.cols(), out);
  for (int i = 0; i < std::min(events.beeps, 3); ++i) out += '\a';
}

void Renderer::SendCursor(const CursorState& cursor, int grid_cols, std::string& out) {
  if (cursor.shape == CursorShape::Hidden) {
    if (cursor_visible_ != false) out += "\x1b[?25l";
    cursor_visible_ = false;
    return;
  }
  const int row = std::clamp(cursor.row, 1, std::max(1, term_rows_));
  const int col = std::clamp(cursor.col, 1, std::max(1, std::min(grid_cols, term_cols_)));
  MoveTo(row, col, out);
  if (cursor_shape_ != cursor.shape) {
    out += cursor.shape == CursorShape::Insert ? "\x1b[2 q" : "\x1b[4 q";
    cursor_shape_ = cursor.shape;
  }
  if (cursor_visible_ != true) out += "\x1b[?25h";
  cursor_visible_ = true;
}

void Renderer::Release(std::string& out) {
  out += "\x1b[0m\x1b[0 q\x1b[?25h";
  pen_.reset();
  cursor_visible_ = true;
  cursor_shape_.reset();
}

}  // namespace kx::platform
