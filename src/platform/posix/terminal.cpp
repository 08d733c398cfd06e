// SPDX-License-Identifier: MIT
#include "platform/posix/terminal.hpp"

#include <sys/ioctl.h>

#include <utility>

#include "platform/failure.hpp"
#include "platform/posix/write_all.hpp"

namespace kx::platform {

namespace {

// The most the line mode's input queue holds (Linux's N_TTY_BUF_SIZE less
// the place kept for the line end): what is typed in beyond it is lost.
constexpr int kLineModeQueueBytes = 4095;

}  // namespace

PosixTerminal::PosixTerminal(int fd, bool utf8, TerminalCapabilities caps)
    : fd_(fd), utf8_(utf8), caps_(std::move(caps)), control_(fd) {
  // The crash path sends the same reset the take-back does, and the hand-back.
  control_.SetCrashReset(ChildResetSequence(caps_) + HandBackSequence(caps_));
}

void PosixTerminal::Write(std::string_view bytes) {
  // In the background, or once the terminal is the operator's again,
  // nothing is painted over the operator's shell.
  if (!control_.MayUseTerminal()) return;
  const WriteOutcome outcome = WriteAll(fd_, bytes);
  // EIO, EPIPE: hung up. The end goes on to its last step all the same.
  if (outcome == WriteOutcome::Failed && !ending_) throw TerminalGone{};
  // A question given up half-way (an end signal came) gets no answer.
  if (outcome == WriteOutcome::Written) control_.cursor_questions().Sent(bytes);
}

void PosixTerminal::End(int signal_number) {
  ending_ = true;
  control_.End(signal_number);
}

TerminalSize PosixTerminal::Size() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return TerminalSize{ws.ws_col, ws.ws_row};
  }
  return TerminalSize{80, 25};
}

std::size_t PosixTerminal::TypeInRoom() {
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) return 0;
  return waiting < kLineModeQueueBytes ? static_cast<std::size_t>(kLineModeQueueBytes - waiting) : 0;
}

std::size_t PosixTerminal::TypeIn(std::string_view bytes) {
  std::size_t typed = 0;
  for (const char c : bytes) {
    if (::ioctl(fd_, TIOCSTI, &c) != 0) break;  // refused where the kernel restricts it
    ++typed;
  }
  return typed;
}

}  // namespace kx::platform
