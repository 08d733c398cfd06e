// SPDX-License-Identifier: MIT
// The one walker of the mode table (terminal_modes): an event moves the
// mode and runs its row's steps, the console's through ConsoleSteps and
// the terminal's own through a TerminalControl (the POSIX terminal, a
// test's fake). An event that comes while a transition runs (a step that
// reads keys takes a signal) waits until that transition has ended: a
// transition never starts inside another.
#pragma once

#include <deque>
#include <optional>

#include "platform/terminal_modes.hpp"

namespace kx::platform {

class ConsoleSteps;

// The terminal's own part of the steps: settings, the foreground, the
// child's group, the program's stop and death.
class TerminalControl {
 public:
  virtual ~TerminalControl() = default;
  // The table moved to `mode`; its steps follow.
  virtual void EnterMode(TerminalMode mode) = 0;
  // Before every step, the console's too: false leaves it out (nothing is
  // set or written while the operator's shell has the terminal).
  virtual bool BeforeStep(TerminalStep step) = 0;
  // Carries out a step that is not the console's; an event that follows
  // from it (where the program stands after its own stop), or none.
  virtual std::optional<TerminalEvent> Do(TerminalStep step) = 0;
  // The end's last step: the program dies by `signal_number`.
  virtual void DieBy(int signal_number) = 0;
};

// The control of a run without a terminal: nothing to set, nobody to die.
TerminalControl& NoTerminalControl();

class TerminalSession {
 public:
  explicit TerminalSession(TerminalControl& control) : control_(control) {}

  void SetConsoleSteps(ConsoleSteps* steps) { console_ = steps; }
  ConsoleSteps* console_steps() const { return console_; }
  TerminalMode mode() const { return mode_; }
  // Whether the steps of a transition are running now.
  bool InTransition() const { return in_transition_; }
  // Moves the table with `event`, now or, during a transition, after it.
  void Fire(TerminalEvent event);
  // The end's row (`signal_number` not 0: an end by that signal, which the
  // program dies by in the row's last step).
  void End(int signal_number);

 private:
  TerminalControl& control_;
  ConsoleSteps* console_ = nullptr;
  TerminalMode mode_ = TerminalMode::Operator;
  bool in_transition_ = false;
  int end_signal_ = 0;
  std::deque<TerminalEvent> waiting_;
};

}  // namespace kx::platform
