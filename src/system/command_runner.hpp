// SPDX-License-Identifier: MIT
// Runs one command text through the command interpreter and waits for it:
// the screen and the terminal are handed to the child and taken back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.hpp"
#include "console/keyboard.hpp"
#include "console/text_console.hpp"
#include "platform/host.hpp"
#include "system/text_console_steps.hpp"
#include "system/interpreter.hpp"

namespace kx::system {

inline constexpr std::size_t kMaxCommandLength = 124;

// What the screen after a run does: goes on where the child left the
// cursor, or clears and places everything itself (then where the child
// left it is not asked).
enum class NextScreen { GoesOnWhereLeft, Clears };

class CommandRunner {
 public:
  using Where = platform::SourcePlace;

  // `console_steps`: the console's own steps of the mode table's rows;
  // `without_terminal`: the table's walk where the host has no terminal.
  CommandRunner(console::TextConsole& console, console::Keyboard& keyboard, platform::Host& host,
                Interpreter& interpreter, TextConsoleSteps& console_steps, platform::TerminalSession& without_terminal);

  // What the run showed of failure, for PauseIfFailed.
  RunOutcome Run(std::string_view command, Where where = Where::Current()) {
    return Run(command, NextScreen::GoesOnWhereLeft, where);
  }
  RunOutcome Run(std::string_view command, NextScreen next, Where where = Where::Current());
  // One run of a launch, its outcome added to the launch's. The screen
  // after the launch goes on where the child left the cursor only when the
  // launch failed (the failure pause); otherwise the menu clears it. So
  // where the child left the cursor is asked only once the launch has
  // failed: a question that is not needed could only be answered late, on
  // a slow link behind what the child wrote, into the next child's input.
  void RunInLaunch(std::string_view command, RunOutcome& launch, Where where = Where::Current());
  // After the runs of a launch, on a terminal that is both standard input
  // and output: when one failed, a line naming the program that failed and
  // its status or signal, then a wait for any key, so that what was said
  // can be read before the menu is painted over it.
  void PauseIfFailed(const RunOutcome& outcome);

 private:
  class LenderForRun;

  // `launch`: the outcome of the launch's runs before this one, or none
  // when the run is not part of a launch.
  RunOutcome RunCommand(std::string_view command, NextScreen next, const RunOutcome* launch, Where where);

  // The lines a failed launch shows above the pause, the pause's own last.
  static std::vector<std::string> FailureLines(const RunOutcome& outcome);

  console::TextConsole& console_;
  console::Keyboard& keyboard_;
  platform::Host& host_;
  Interpreter& interpreter_;
  TextConsoleSteps& console_steps_;
  platform::TerminalSession& without_terminal_;
};

}  // namespace kx::system
