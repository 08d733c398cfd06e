// SPDX-License-Identifier: MIT
// The frame around the program: start-up, the orderly end through which
// every ending passes, and the error report of a failed service.
#pragma once

#include <functional>

#include "platform/failure.hpp"
#include "console/keyboard.hpp"
#include "console/prompts.hpp"
#include "console/text_console.hpp"
#include "platform/host.hpp"
#include "system/command_runner.hpp"
#include "system/text_console_steps.hpp"
#include "system/interpreter.hpp"

namespace kx::system {

// The services the front end uses, built over the host.
class Services {
 public:
  explicit Services(platform::Host& host);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The program's last statement: the orderly end with no failure.
  [[noreturn]] void NormalEnd(platform::SourcePlace where = platform::SourcePlace::Current());

  platform::Host& host;
  console::TextConsole console;
  console::Keyboard keyboard;
  console::Prompts prompts;
  Interpreter interpreter;
  TextConsoleSteps console_steps;  // the console's steps, in the terminal's session or without one
  // The mode table's walk where there is no terminal (the terminal's own
  // session walks it otherwise).
  platform::TerminalSession session_without_terminal;
  CommandRunner runner;
};

struct ExitPlan {
  int status = 0;
  int signal_number = 0;  // non-zero: die by this signal after the orderly end
};

// Runs start-up, then `main_routine`, then the orderly end, whatever way
// the routine ends.
ExitPlan RunWithOrderlyEnd(platform::Host& host, const std::function<void(Services&)>& main_routine);

}  // namespace kx::system
