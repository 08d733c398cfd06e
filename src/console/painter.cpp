// SPDX-License-Identifier: MIT
#include "console/painter.hpp"

#include <utility>

#include "console/fitted_lines.hpp"
#include "platform/escape_sequences.hpp"

namespace kx::console {

namespace {

constexpr std::string_view kWindowTooSmall[] = {"KALDOREX needs a window of at least ", "; this one is ", "."};

}  // namespace

Painter::Painter(Screen& screen, platform::Terminal* terminal, bool output_to_stdout)
    : screen_(screen),
      terminal_(terminal),
      output_to_stdout_(output_to_stdout),
      renderer_(terminal ? terminal->Utf8() : true,
                terminal ? terminal->Capabilities() : platform::TerminalCapabilities{}) {}

void Painter::TakeOver(platform::TerminalSize size) {
  renderer_.SetTerminalSize(size.cols, size.rows);
  renderer_.Forget();
  window_ = size;
  small_notice_shown_ = false;
}

void Painter::Paint(std::string_view then) {
  const platform::PaintEvents events = screen_.TakeEvents();
  if (!terminal_) return;
  if (WindowTooSmall()) {
    // The grid goes on; it is painted whole once the window is large enough.
    ShowWindowTooSmall();
    if (!then.empty()) terminal_->Write(then);
    return;
  }
  std::string out;
  renderer_.Paint(std::as_const(screen_).grid(), events, cursor_, out);
  out += then;
  if (!out.empty()) terminal_->Write(out);
}

bool Painter::WindowResized() const {
  if (!terminal_) return false;
  const platform::TerminalSize size = terminal_->Size();
  return size.cols != window_.cols || size.rows != window_.rows;
}

void Painter::Repaint() {
  if (!terminal_) return;
  window_ = terminal_->Size();
  small_notice_shown_ = false;
  renderer_.SetTerminalSize(window_.cols, window_.rows);
  renderer_.Invalidate();
  Paint();
}

void Painter::PaintLastFrame() {
  const platform::PaintEvents events = screen_.TakeEvents();
  if (!terminal_) return;
  if (WindowTooSmall()) {
    // The child writes below the line; what it leaves is forgotten after it.
    ShowWindowTooSmall();
    terminal_->Write(BelowTheLine());
    small_notice_shown_ = false;
    return;
  }
  // The last frame and the colour reset in one write.
  std::string out;
  renderer_.Paint(std::as_const(screen_).grid(), events, cursor_, out);
  out += platform::escape::kSgrReset;
  terminal_->Write(out);
  renderer_.Forget();
}

void Painter::SendReset(bool keep_cursor) {
  if (!terminal_) return;
  std::string out;
  if (keep_cursor) {
    renderer_.ResetModesKeepingCursor(out);
  } else {
    renderer_.ResetModes(out);
  }
  terminal_->Write(out);
}

void Painter::Forget() {
  screen_.MarkAllForeign();
  renderer_.Forget();
  small_notice_shown_ = false;
}

void Painter::HandBack() {
  if (!terminal_) return;
  std::string out;
  if (WindowTooSmall()) out += BelowTheLine();
  renderer_.Release(out);
  terminal_->Write(out);
}

platform::TerminalSize Painter::SmallestWindow() const {
  // Every row of the text window; the label row below it may be cut off.
  return platform::TerminalSize{screen_.cols(), screen_.rows() - 1};
}

// The cursor shown on the row below that line (which may have wrapped).
std::string Painter::BelowTheLine() const { return "\r\n" + renderer_.capabilities().cursor_show; }

bool Painter::WindowTooSmall() const {
  // Redirected output paints nothing on the terminal, so no size matters.
  const platform::TerminalSize least = SmallestWindow();
  return terminal_ && !output_to_stdout_ && (window_.cols < least.cols || window_.rows < least.rows);
}

void Painter::ShowWindowTooSmall() {
  if (small_notice_shown_) return;
  small_notice_shown_ = true;
  const auto size_text = [](platform::TerminalSize size) {
    return std::to_string(size.cols) + "x" + std::to_string(size.rows);
  };
  const platform::TerminalCapabilities& caps = renderer_.capabilities();
  std::string out = std::string(platform::escape::kSgrReset) + caps.clear + caps.cursor_hide;
  const std::string notice = std::string(kWindowTooSmall[0]) + size_text(SmallestWindow()) +
                             std::string(kWindowTooSmall[1]) + size_text(window_) + std::string(kWindowTooSmall[2]);
  // Each line ends before the window's edge or at it, so none wraps on its own.
  const std::vector<std::string> lines = FittedLines(notice, window_.cols, window_.rows);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  terminal_->Write(out);
  renderer_.Invalidate();  // the next paint erases the line and paints everything
}

}  // namespace kx::console
