// SPDX-License-Identifier: MIT
// Runs one command text through the command interpreter and waits for it:
// the screen and the terminal are handed to the child and taken back.
#pragma once

#include <string_view>

#include "platform/failure.hpp"
#include "console/keyboard.hpp"
#include "console/text_console.hpp"
#include "platform/host.hpp"
#include "system/console_steps.hpp"
#include "system/interpreter.hpp"

namespace kx::system {

inline constexpr std::size_t kMaxCommandLength = 124;

class CommandRunner {
 public:
  using Where = platform::SourcePlace;

  // `without_terminal`: the mode table's walk where the host has no terminal.
  CommandRunner(console::TextConsole& console, console::Keyboard& keyboard, platform::Host& host,
                Interpreter& interpreter, platform::TerminalSession& without_terminal);

  // What the run showed of failure, for PauseIfFailed.
  RunOutcome Run(std::string_view command, Where where = Where::Current());
  // After the runs of a launch, on a terminal that is both standard input
  // and output: when one failed, a line naming the program that failed and
  // its status or signal, then a wait for any key, so that what was said
  // can be read before the menu is painted over it.
  void PauseIfFailed(const RunOutcome& outcome);

 private:
  class Session;

  console::TextConsole& console_;
  console::Keyboard& keyboard_;
  platform::Host& host_;
  Interpreter& interpreter_;
  platform::TerminalSession& without_terminal_;
};

}  // namespace kx::system
