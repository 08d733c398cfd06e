// SPDX-License-Identifier: MIT
// A terminal read as a shell's line editor reads it: out of its line mode
// and echo, each read taking what is there without waiting, so that a line
// not yet ended (a cursor report has no line end) is read too.
#pragma once

#include <termios.h>

namespace kx::test {

// The terminal on `fd` read so from construction on; its settings are put
// back when this is destroyed.
class ImmediateReads {
 public:
  explicit ImmediateReads(int fd) : fd_(fd) {
    ::tcgetattr(fd_, &saved_);
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  ~ImmediateReads() { ::tcsetattr(fd_, TCSANOW, &saved_); }
  ImmediateReads(const ImmediateReads&) = delete;
  ImmediateReads& operator=(const ImmediateReads&) = delete;

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace kx::test
