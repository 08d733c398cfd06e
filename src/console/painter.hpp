// SPDX-License-Identifier: MIT
// Puts the cell screen on the terminal: each frame through the renderer in
// one write, the notice of a window too small for the screen, the last
// frame before a child has the terminal and the terminal given back at the
// end.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "platform/host.hpp"
#include "platform/renderer.hpp"

namespace kx::console {

class Painter {
 public:
  // `terminal` may be null: nothing is painted. `screen` is read (and its
  // paint events taken) at each paint. With `output_to_stdout` the text goes
  // elsewhere, so no window is too small.
  Painter(Screen& screen, platform::Terminal* terminal, bool output_to_stdout);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The terminal as found, `size` as given: nothing known of what it shows.
  void TakeOver(platform::TerminalSize size);

  // Where the cursor shows after the next paint, and its shape.
  void SetCursor(platform::CursorState cursor) { cursor_ = cursor; }
  void HideCursor() { cursor_.shape = platform::CursorShape::Hidden; }

  // Paints what changed; `then` goes out in the same write, after the paint.
  void Paint(std::string_view then = {});
  // Whether the terminal's size is no longer the one last asked.
  bool WindowResized() const;
  // Asks the size again and paints everything.
  void Repaint();
  // The last frame and the colour reset in one write, before a child, a
  // stop or the end.
  void PaintLastFrame();
  // Sends the reset of every mode a child may have left set.
  // `keep_cursor`: the cursor stays where it is (see Renderer::ResetModesKeepingCursor).
  void SendReset(bool keep_cursor = false);
  // What the terminal shows was written by someone else.
  void Forget();
  // The terminal's own cursor and colours, as the program leaves it.
  void HandBack();

  // The window is smaller than the screen (the label row aside): it shows
  // only a line saying so.
  bool WindowTooSmall() const;
  platform::Terminal* terminal() const { return terminal_; }

 private:
  // The window the screen needs.
  platform::TerminalSize SmallestWindow() const;
  // In a window too small for the screen: the one line that says so, once.
  void ShowWindowTooSmall();
  std::string BelowTheLine() const;

  Screen& screen_;
  platform::Terminal* terminal_;
  bool output_to_stdout_;
  platform::Renderer renderer_;
  platform::CursorState cursor_;
  platform::TerminalSize window_;  // the terminal's size, as last asked
  bool small_notice_shown_ = false;
};

}  // namespace kx::console
