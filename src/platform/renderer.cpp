// SPDX-License-Identifier: MIT
// Paints the cell grid with the sequences of platform/escape_sequences.hpp,
// or the strings TERM's terminfo entry lists for them (the capabilities).
#include "platform/renderer.hpp"

#include <algorithm>

#include "platform/cp437.hpp"
#include "platform/escape_sequences.hpp"

namespace kx::platform {
namespace {

// The fields of the attribute a glyph shows: a blank shows only its
// background, neither its foreground nor blink.
std::uint8_t ShownFields(bool glyph_is_blank) { return glyph_is_blank ? kBackgroundMask : 0xFF; }

// Whether `glyph` looks the same in the two attributes.
bool ShowsAlike(std::uint8_t glyph, std::uint8_t a, std::uint8_t b) {
  return ((a ^ b) & ShownFields(IsBlankGlyph(glyph))) == 0;
}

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

bool Renderer::HasColours() const { return !caps_.foreground[7].empty(); }
bool Renderer::HasBrightColours() const { return !caps_.foreground[15].empty(); }

std::uint8_t Renderer::Visible(std::uint8_t attr) const {
  if (!caps_.sgr) return kPlainAttr;
  const int blink = caps_.blink.empty() ? 0 : attr & kBlinkBit;
  if (HasBrightColours()) return static_cast<std::uint8_t>((attr & ~kBlinkBit) | blink);
  // With 8 colours, or none, a bright foreground is bold where the terminal has bold.
  const int bright = caps_.bold.empty() ? 0 : attr & kBrightBit;
  if (HasColours()) return static_cast<std::uint8_t>((attr & (kBackgroundMask | kColourMask)) | bright | blink);
  // Without colours the terminal's own pair shows, reversed where the cell has a background.
  const bool reverse = (attr & kBackgroundMask) != 0 && !caps_.reverse.empty();
  return static_cast<std::uint8_t>((reverse ? kReverseAttr : kPlainAttr) | bright | blink);
}

const std::string& Renderer::ForegroundParameter(std::uint8_t attr) const {
  const int bright = HasBrightColours() ? attr & kBrightBit : 0;
  return caps_.foreground[static_cast<std::size_t>(AnsiColourOf(attr & kColourMask) + bright)];
}

const std::string& Renderer::BackgroundParameter(std::uint8_t attr) const {
  return caps_.background[static_cast<std::size_t>(AnsiColourOf((attr & kBackgroundMask) >> 4))];
}

bool Renderer::SameOnScreen(const Shadow& shown, const Cell& wanted) const {
  if (!shown.known) return false;
  if (shown.cell.glyph != wanted.glyph) return false;
  return ShowsAlike(wanted.glyph, shown.cell.attr, Visible(wanted.attr));
}

void Renderer::SendFullPen(std::uint8_t attr, std::string& out) {
  out += escape::kCsi;
  out += '0';  // a reset first, the parameters follow
  auto part = [&](const std::string& parameter) {
    out += ';';
    out += parameter;
  };
  if (attr & kBlinkBit) part(caps_.blink);
  if ((attr & kBrightBit) && !HasBrightColours()) part(caps_.bold);
  if (HasColours()) {
    part(ForegroundParameter(attr));
    part(BackgroundParameter(attr));
  } else if (attr & kBackgroundMask) {
    part(caps_.reverse);
  }
  out += 'm';
}

void Renderer::SetPen(std::uint8_t wanted, bool glyph_is_blank, std::string& out) {
  const std::uint8_t attr = Visible(wanted);
  if (!caps_.sgr) {
    pen_ = attr;
    return;
  }
  if (!pen_) {
    SendFullPen(attr, out);
    pen_ = attr;
    return;
  }
  const std::uint8_t pen = *pen_;
  const int changed = (pen ^ attr) & ShownFields(glyph_is_blank);
  const bool fg_differs = (changed & kForegroundMask) != 0;
  const bool bg_differs = (changed & kBackgroundMask) != 0;
  const bool blink_differs = (changed & kBlinkBit) != 0;
  if (!fg_differs && !bg_differs && !blink_differs) return;
  // Bold and reverse have no "off" in a terminfo entry, nor has blink
  // without blink_off: such a change sets the pen anew from a reset.
  const bool bold_off = fg_differs && !HasBrightColours() && (pen & kBrightBit) && !(attr & kBrightBit);
  const bool reverse_off = bg_differs && !HasColours() && (pen & kBackgroundMask) && !(attr & kBackgroundMask);
  const bool blink_off = blink_differs && !(attr & kBlinkBit) && caps_.blink_off.empty();
  if (bold_off || reverse_off || blink_off) {
    SendFullPen(attr, out);
    pen_ = attr;
    return;
  }
  std::string parameters;
  auto part = [&](const std::string& parameter) {
    if (parameter.empty()) return;
    if (!parameters.empty()) parameters += ';';
    parameters += parameter;
  };
  if (blink_differs) part(attr & kBlinkBit ? caps_.blink : caps_.blink_off);
  if (fg_differs && !HasBrightColours() && (attr & kBrightBit) && !(pen & kBrightBit)) part(caps_.bold);
  if (fg_differs && HasColours() && (HasBrightColours() || (changed & kColourMask))) part(ForegroundParameter(attr));
  if (bg_differs) part(HasColours() ? BackgroundParameter(attr) : caps_.reverse);
  if (!parameters.empty()) {
    out += escape::kCsi;
    out += parameters;
    out += 'm';
  }
  // A blank is written with the pen's foreground and blink.
  pen_ = static_cast<std::uint8_t>((attr & kBackgroundMask) | ((blink_differs ? attr : pen) & kBlinkBit) |
                                   ((fg_differs ? attr : pen) & kForegroundMask));
}

std::string Renderer::MoveSequence(int row, int col) const {
  std::string out;
  if (at_row_ && at_col_ && *at_row_ == row && *at_col_ == col) return out;
  if (at_row_ && at_col_ && *at_row_ == row) {
    if (col == 1) return "\r";
    const int n = col - *at_col_;
    out += escape::kCsi;
    if (std::abs(n) > 1) AppendNumber(std::abs(n), out);
    out += n > 0 ? 'C' : 'D';
  } else if (at_row_ && at_col_ && *at_row_ + 1 == row && row <= term_rows_ && (col == 1 || *at_col_ == col)) {
    // The output is raw, so LF moves straight down; it never scrolls here
    // because the row below exists and no scroll region is left set.
    if (col == 1) out += '\r';
    out += '\n';
  } else {
    out += escape::kCsi;
    if (row > 1 || col > 1) AppendNumber(row, out);
    if (col > 1) {
      out += ';';
      AppendNumber(col, out);
    }
    out += 'H';
  }
  return out;
}

void Renderer::MoveTo(int row, int col, std::string& out) {
  out += MoveSequence(row, col);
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
  if (!caps_.erase_display.empty()) {
    out += caps_.erase_display;
  } else {
    out += caps_.clear;  // it homes the cursor too
    at_row_ = 1;
    at_col_ = 1;
  }
  scan_every_row_ = true;
  for (auto& s : shadow_) s = Shadow{Cell{' ', *pen_, false}, true};
}

void Renderer::SendScrolls(int count, int bottom_row, std::string& out) {
  const int bottom = std::min(bottom_row, term_rows_);
  if (bottom < 1 || count < 1) return;
  count = std::min(count, bottom);
  const bool whole_terminal = bottom == term_rows_;
  if (!whole_terminal) {
    out += escape::kCsi;
    out += "1;";
    AppendNumber(bottom, out);
    out += 'r';
  }
  out += escape::kCsi;
  if (count > 1) AppendNumber(count, out);
  out += 'S';
  if (!whole_terminal) {
    out += escape::kScrollRegionReset;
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

// A short run of unchanged cells between the cursor and (row, col) may cost
// less to write again, in the pen as it is, than to move over.
bool Renderer::RewritingCostsLessThanMoving(const CellGrid& grid, int row, int col) const {
  if (!at_row_ || !at_col_ || *at_row_ != row || *at_col_ >= col || !pen_) return false;
  int rewrite = 0;
  for (int c = *at_col_; c < col; ++c) {
    const Cell& g = grid.at(row, c);
    if (!ShadowAt(row, c).known || g.foreign || !ShowsAlike(g.glyph, Visible(g.attr), *pen_)) return false;
    rewrite += static_cast<int>(GlyphBytes(g.glyph, utf8_).size());
  }
  return rewrite <= static_cast<int>(MoveSequence(row, col).size());
}

void Renderer::Paint(const CellGrid& grid, const PaintEvents& events, const CursorState& cursor, std::string& out) {
  EnsureShadow(grid);
  if (events.cleared || erase_first_) {
    SendClear(events.cleared ? events.clear_attr : kPlainAttr, out);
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
      if (RewritingCostsLessThanMoving(grid, row, col)) {
        for (int c = *at_col_; c < col; ++c) SendCell(row, c, grid.at(row, c), out);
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
    if (cursor_visible_ != false) {
      out += caps_.cursor_hide;
      if (caps_.shape_shows_cursor) cursor_shape_.reset();  // civis took the shape too
    }
    cursor_visible_ = false;
    return;
  }
  const int row = std::clamp(cursor.row, 1, std::max(1, term_rows_));
  const int col = std::clamp(cursor.col, 1, std::max(1, std::min(grid_cols, term_cols_)));
  MoveTo(row, col, out);
  if (cursor_shape_ != cursor.shape) {
    const std::string& shape = cursor.shape == CursorShape::Insert ? caps_.shape_insert : caps_.shape_normal;
    out += shape;
    cursor_shape_ = cursor.shape;
    if (caps_.shape_shows_cursor && !shape.empty()) cursor_visible_ = true;
  }
  if (cursor_visible_ != true) out += caps_.cursor_show;
  cursor_visible_ = true;
}

void Renderer::ResetModes(std::string& out) {
  out += ChildResetSequence(caps_);
  pen_.reset();
  at_row_.reset();
  at_col_.reset();
  cursor_visible_ = true;
}

void Renderer::ResetModesKeepingCursor(std::string& out) {
  if (!caps_.vt100_class) {
    ResetModes(out);
    return;
  }
  out += escape::kSaveCursor;
  ResetModes(out);
  out += escape::kRestoreCursor;
  out += escape::kG0Ascii;
  out += caps_.attributes_off.empty() ? escape::kSgrReset : std::string_view(caps_.attributes_off);
}

void Renderer::Release(std::string& out) {
  out += HandBackSequence(caps_);
  pen_.reset();
  cursor_visible_ = true;
  cursor_shape_.reset();
}

}  // namespace kx::platform
