// SPDX-License-Identifier: MIT
#include "console/text_console.hpp"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/failure.hpp"

namespace kx::console {

using platform::CursorShape;

namespace {

// Turns print, colour and cursor operations into cell writes on the screen grid, or into bytes for
// standard output when that is redirected. Cell writes change only the grid; Flush has the painter
// put it on the terminal. TakeOver comes first and may leave a blanking, a scroll or a cursor
// query pending. BeginScreenOperation settles these before ClearScreen, PrintItem or WriteText
// touches the grid, while WriteCharacter, WriteGlyph and LineEnd do not call it.
bool SizeIsKept(platform::TerminalSize size) {
  return (size.rows == 25 && (size.cols == 80 || size.cols == 40)) ||
         (size.cols == 80 && (size.rows == 43 || size.rows == 50));
}

bool HasControlCode(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

}  // namespace

TextConsole::TextConsole(platform::Terminal* terminal, platform::StandardOutput* standard_output, bool output_to_stdout,
                         platform::Clock& clock)
    : output_to_stdout_(output_to_stdout),
      clock_(clock),
      painter_(screen_, terminal, output_to_stdout),
      redirected_(standard_output) {}

void TextConsole::TakeOver(platform::TerminalSize size, std::optional<std::pair<int, int>> cursor) {
  const bool kept = SizeIsKept(size);
  // A size that is not kept falls back to 25 rows, and to 40 columns only if the terminal has
  // exactly 40: 132 by 50 becomes 80 by 25.
  const int cols = kept ? size.cols : (size.cols == 40 ? 40 : 80);
  const int rows = kept ? size.rows : 25;
  screen_ = Screen(cols, rows);
  screen_.MarkAllForeign();
  blank_at_first_operation_ = !kept;
  painter_.TakeOver(size);
  locate_ = nullptr;
  if (cursor) StartAt(*cursor);
}

void TextConsole::TakeOver(platform::TerminalSize size, Locate locate) {
  // The other overload empties locate_, so the new query has to be stored after it returns.
  TakeOver(size, std::nullopt);
  locate_ = std::move(locate);
}

void TextConsole::StartAt(std::pair<int, int> cursor) {
  const int rows = screen_.rows();
  screen_.SetPosition(cursor.first, cursor.second);
  // A cursor on the bottom row or below is held one row higher with a scroll owed: on 25 rows, row
  // 25 becomes 24.
  if (cursor.first >= rows) {
    screen_.SetPosition(rows - 1, cursor.second);
    scroll_at_first_operation_ = true;
  }
}

void TextConsole::LocateIfNeeded() {
  if (!locate_) return;
  // Emptied before the call, so one takeover asks at most once, even when no position comes back.
  const Locate locate = std::exchange(locate_, nullptr);
  if (const auto cursor = locate()) StartAt(*cursor);
}

void TextConsole::BeginScreenOperation(bool clears) {
  // Where the terminal's cursor stood at the start matters only to an
  // operation that does not clear the screen first; the program's first
  // operation clears it, so a normal start asks the terminal nothing.
  if (clears) {
    locate_ = nullptr;
  } else {
    LocateIfNeeded();
  }
  if (blank_at_first_operation_) {
    blank_at_first_operation_ = false;
    scroll_at_first_operation_ = false;
    const int row = screen_.row();
    const int col = screen_.col();
    ClearGrid();
    screen_.SetPosition(row, col);
  }
  if (scroll_at_first_operation_) {
    scroll_at_first_operation_ = false;
    const int col = screen_.col();
    screen_.SetPosition(screen_.window_bottom(), 1);
    screen_.LineEnd();
    screen_.SetPosition(screen_.window_bottom(), col);
  }
}

void TextConsole::ClearScreen(Where where) {
  platform::ServiceCall call(where);
  BeginScreenOperation(true);
  cursor_lost_ = false;
  ClearGrid();
  if (label_row_shown_) DrawLabelRow();
}

void TextConsole::ClearGrid() {
  if (GridUnseen()) {
    screen_.SetPosition(1, 1);
  } else {
    screen_.Clear();
  }
}

void TextConsole::SetColours(std::optional<int> foreground, std::optional<int> background, Where where) {
  platform::ServiceCall call(where);
  // Both values are checked before either is stored, so a refused call leaves the colours as they
  // were.
  if ((foreground && (*foreground < 0 || *foreground > 31)) || (background && (*background < 0 || *background > 15))) {
    throw platform::Failure(platform::FailureCode::IllegalFunctionCall);
  }
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  // Foregrounds 16 to 31 are 0 to 15 with blink, and backgrounds 8 to 15 fold onto 0 to 7: 20 on 9
  // gives 0x80 + 16 + 4 = 0x94.
  const int attr = (foreground_ >= 16 ? 0x80 : 0) + (background_ % 8) * 16 + (foreground_ % 16);
  screen_.SetAttr(static_cast<std::uint8_t>(attr));
}

void TextConsole::SelectTextMode(int mode, Where where) {
  platform::ServiceCall call(where);
  // A terminal always shows colour, so mode 0 is the mode in force.
  if (mode != 0) throw platform::Failure(platform::FailureCode::IllegalFunctionCall);
}

std::string TextConsole::SpaceText(int count, Where where) {
  platform::ServiceCall call(where);
  if (count < 0 || count > 32767) throw platform::Failure(platform::FailureCode::IllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string TextConsole::DateText(Where where) {
  platform::ServiceCall call(where);
  const platform::LocalDate today = clock_.Today();
  std::array<char, 16> text{};
  // The remainders limit the digits of each number, so the text fits the buffer.
  std::snprintf(text.data(), text.size(), "%02d-%02d-%04d", today.month % 100, today.day % 100, today.year % 10000);
  return std::string(text.data());
}

void TextConsole::PrintItem(std::string_view text, AfterItem ending, Where where) {
  platform::ServiceCall call(where);
  BeginScreenOperation();
  const int room = screen_.cols() - (Column() - 1);
  if (!text.empty() && static_cast<int>(text.size()) > room && Column() != 1) LineEnd();
  if (!output_to_stdout_ && static_cast<int>(text.size()) <= screen_.cols() - (screen_.col() - 1) &&
      !HasControlCode(text)) {
    screen_.WriteBlock(text);
  } else {
    WriteBytes(text);
  }
  if (ending == AfterItem::Zone) ZoneEnding();
  if (ending == AfterItem::LineEnd) LineEnd();
}

void TextConsole::ZoneEnding() {
  const int p = Column();
  const int n = 14 - ((p - 1) % 14);
  // The spaces are written only if a full zone of 14 fits after them. Column 10 gives n = 5 and
  // leads to column 15; at column 57 of 80, 24 columns are left and 28 needed, so the line ends.
  if (screen_.cols() - (p - 1) >= n + 14) {
    for (int i = 0; i < n; ++i) WriteGlyph(' ');
  } else if (p != 1) {
    LineEnd();
  }
}

void TextConsole::WriteBytes(std::string_view text) {
  if (output_to_stdout_) {
    redirected_.Text(text);
    return;
  }
  for (const char c : text) screen_.WriteCharacter(static_cast<std::uint8_t>(c));
}

void TextConsole::WriteText(std::string_view text) {
  BeginScreenOperation();
  WriteBytes(text);
}

void TextConsole::WriteCharacter(std::uint8_t code) {
  if (!output_to_stdout_) {
    screen_.WriteCharacter(code);
    return;
  }
  if (code == 0x0D || code == 0x0A) {
    redirected_.LineEnd();
  } else {
    redirected_.Byte(code);
  }
}

void TextConsole::WriteGlyph(std::uint8_t code) {
  if (output_to_stdout_) {
    redirected_.Byte(code);
  } else {
    screen_.WriteGlyph(code);
  }
}

void TextConsole::LineEnd() {
  if (output_to_stdout_) {
    redirected_.LineEnd();
  } else {
    screen_.LineEnd();
  }
}

void TextConsole::ShowCursor(CursorShape shape) { ShowCursorAt(screen_.row(), screen_.col(), shape); }

void TextConsole::ShowCursorAt(int row, int col, CursorShape shape) {
  // After a full row the column can stand one past the right edge, which CursorState does not
  // allow.
  painter_.SetCursor(platform::CursorState{row, std::min(col, screen_.cols()), shape});
}

void TextConsole::AdoptConsolePosition(int row, int col) {
  cursor_lost_ = false;
  screen_.SetPosition(row, col);
  HideCursor();
  if (screen_.row() >= screen_.rows()) screen_.LineEnd();
}

void TextConsole::PaintLastFrame() {
  redirected_.Flush();
  ShowCursor(CursorShape::Normal);
  painter_.PaintLastFrame();
}

void TextConsole::SetLabelRow(bool shown) {
  label_row_shown_ = shown;
  DrawLabelRow();
}

void TextConsole::DrawLabelRow() {
  if (GridUnseen()) return;
  const int row = screen_.rows();
  screen_.FillRow(row, ' ', screen_.attr());
  if (!label_row_shown_) return;
  // Ten entries eight columns apart: the key's number, its (empty) label, a space.
  for (int key = 1; key <= 10 && (key - 1) * 8 < screen_.cols(); ++key) {
    const std::string number = std::to_string(key);
    for (std::size_t i = 0; i < number.size(); ++i) {
      screen_.grid().at(row, (key - 1) * 8 + 1 + static_cast<int>(i)) =
          platform::Cell{static_cast<std::uint8_t>(number[i]), screen_.attr(), false};
    }
  }
}

void TextConsole::WriteDirect(std::string_view text) {
  if (output_to_stdout_) {
    redirected_.Direct(text);
    return;
  }
  LocateIfNeeded();
  for (const char ch : text) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (code == '\r') {
      screen_.SetPosition(screen_.row(), 1);
    } else if (code == '\n') {
      // Like the console device, a new line on the bottom row scrolls, so
      // nothing of the report is written over.
      const int col = screen_.col();
      screen_.LineEnd();
      screen_.SetPosition(screen_.row(), col);
    } else {
      if (screen_.col() > screen_.cols()) screen_.LineEnd();
      platform::Cell& cell = screen_.grid().at(screen_.row(), screen_.col());
      // A cell someone else wrote (a child) has colours the program does
      // not know: the report takes the ones the console was using.
      const std::uint8_t attr = cell.foreign ? screen_.attr() : cell.attr;
      cell = platform::Cell{code, attr, false};
      screen_.SetPosition(screen_.row(), screen_.col() + 1);
    }
  }
}

void TextConsole::Flush(std::string_view then) {
  redirected_.Flush();
  painter_.Paint(then);
}

void TextConsole::RepaintIfResized() {
  if (painter_.WindowResized()) Repaint();
}

void TextConsole::Repaint() {
  if (!painter_.terminal()) return;
  redirected_.Flush();
  painter_.Repaint();
}

}  // namespace kx::console
