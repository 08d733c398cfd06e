// SPDX-License-Identifier: MIT
// The terminal on POSIX: its size, the bytes sent to it and typed into it;
// who has it is the session's.
#pragma once

#include "platform/host.hpp"
#include "platform/posix/terminal_control.hpp"

namespace kx::platform {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(int fd, bool utf8, TerminalCapabilities caps);

  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool Utf8() const override { return utf8_; }
  TerminalCapabilities Capabilities() const override { return caps_; }
  CursorQuestions& cursor_questions() override { return control_.cursor_questions(); }
  void SetConsoleSteps(ConsoleSteps* steps) override { control_.SetConsoleSteps(steps); }
  void Start() override { control_.Start(); }
  void HandOver() override { control_.HandOver(); }
  void TakeBack() override { control_.TakeBack(); }
  void End(int signal_number) override;
  std::size_t TypeInRoom() override;
  std::size_t TypeIn(std::string_view bytes) override;

  PosixTerminalControl& control() { return control_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool utf8_;
  TerminalCapabilities caps_;
  PosixTerminalControl control_;
  bool ending_ = false;  // the end's steps run: a write that fails is let go
};

}  // namespace kx::platform
