// SPDX-License-Identifier: MIT
// The text console: the operations the program draws its screens with, on
// the cell screen or, when standard output is redirected, as bytes there.
// The painter puts the screen on the terminal; the redirected output
// gathers the bytes for standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/painter.hpp"
#include "console/redirected_output.hpp"
#include "console/screen.hpp"
#include "platform/failure.hpp"
#include "platform/host.hpp"
#include "platform/renderer.hpp"

namespace kx::console {

enum class AfterItem { None, Zone, LineEnd };

class TextConsole {
 public:
  using Where = platform::SourcePlace;

  // `terminal` may be null: the grid is then painted nowhere.
  TextConsole(platform::Terminal* terminal, platform::StandardOutput* standard_output, bool output_to_stdout,
              platform::Clock& clock);
  // The painter keeps a reference to the screen.
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Takes the console over as found: its size (with the size rules) and,
  // when known, its cursor position. Nothing is written.
  void TakeOver(platform::TerminalSize size, std::optional<std::pair<int, int>> cursor);
  // The same, with the cursor position asked for through `locate` only when
  // an operation first needs it (none does that clears the screen first).
  using Locate = std::function<std::optional<std::pair<int, int>>()>;
  void TakeOver(platform::TerminalSize size, Locate locate);

  // The front end's operations.
  void ClearScreen(Where where = Where::Current());
  void SetColours(std::optional<int> foreground, std::optional<int> background, Where where = Where::Current());
  void SelectTextMode(int mode, Where where = Where::Current());
  void PrintItem(std::string_view text, AfterItem ending, Where where = Where::Current());
  std::string SpaceText(int count, Where where = Where::Current());
  std::string DateText(Where where = Where::Current());

  // The keyboard's and the system's operations.
  void WriteText(std::string_view text);
  void WriteCharacter(std::uint8_t code);
  void WriteGlyph(std::uint8_t code);  // echo: a control code shows as its symbol
  void LineEnd();
  int row() const { return screen_.row(); }
  int col() const { return screen_.col(); }
  void SetPosition(int row, int col) { screen_.SetPosition(row, col); }
  void ShowCursor(platform::CursorShape shape);
  void ShowCursorAt(int row, int col, platform::CursorShape shape);
  void HideCursor() { painter_.HideCursor(); }
  // After another program: its cursor position becomes the print position.
  void AdoptConsolePosition(int row, int col);
  // The last frame, before another program, a stop or the end: the cursor
  // shown at the print position with the normal shape, everything painted,
  // the colours reset to the terminal's.
  void PaintLastFrame();
  // Marks what the terminal shows as written by someone else.
  void ForgetTerminal() { painter_.Forget(); }
  // Sends the reset of every mode a child may have left set; where the
  // cursor is lost, it stays where the child left it.
  void SendReset() { painter_.SendReset(cursor_lost_); }
  // The terminal did not say where a child left the cursor: the print
  // position is no longer where the cursor is, until the screen is cleared
  // or a position is adopted.
  void LoseCursor() {
    cursor_lost_ = true;
    HideCursor();
  }
  bool cursor_lost() const { return cursor_lost_; }
  // The line editor's bell: one at most for each read of input, so that a
  // long paste into a full line rings once, not once a character.
  void Beep() {
    if (!rang_since_input_) screen_.Beep();
    rang_since_input_ = true;
  }
  void InputArrived() { rang_since_input_ = false; }

  // The function-key label row on the bottom row.
  void SetLabelRow(bool shown);
  bool label_row_shown() const { return label_row_shown_; }

  // The error report's direct console output: glyphs keep the colours of the
  // cells they land in; CR and LF move the position as a line end does.
  void WriteDirect(std::string_view text);

  // Paints the grid on the terminal (a flush point); `then` goes out in the
  // same write, after the paint.
  void Flush(std::string_view then = {});
  // The window may have changed size: repaints everything when it did.
  void RepaintIfResized();
  // Repaints everything: the terminal shows what others wrote.
  void Repaint();
  // The window is smaller than the screen (the label row aside): it shows
  // only a line saying so.
  bool WindowTooSmall() const { return painter_.WindowTooSmall(); }
  // The terminal's own colours, cursor and shape, for the end.
  void HandBack() { painter_.HandBack(); }

  bool output_to_stdout() const { return output_to_stdout_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  platform::Terminal* terminal() { return painter_.terminal(); }

 private:
  // `clears`: the operation clears the screen, so where it starts matters not.
  void BeginScreenOperation(bool clears = false);
  void StartAt(std::pair<int, int> cursor);
  void LocateIfNeeded();
  int Column() const { return output_to_stdout_ ? redirected_.column() : screen_.col(); }
  void DrawLabelRow();
  void ZoneEnding();
  void WriteBytes(std::string_view text);
  // No terminal at all and the text on standard output: the grid is painted
  // nowhere and nothing reads its cells, so clears and the label row skip them.
  bool GridUnseen() const { return output_to_stdout_ && painter_.terminal() == nullptr; }
  // Blanks the grid (the print position goes to the top left).
  void ClearGrid();

  bool output_to_stdout_;
  platform::Clock& clock_;
  Screen screen_{80, 25};
  Painter painter_;  // after screen_, which it paints
  RedirectedOutput redirected_;
  int foreground_ = 7;
  int background_ = 0;
  Locate locate_;
  bool blank_at_first_operation_ = false;
  bool scroll_at_first_operation_ = false;
  bool label_row_shown_ = false;
  bool rang_since_input_ = false;
  bool cursor_lost_ = false;
};

}  // namespace kx::console
