// SPDX-License-Identifier: MIT
// Who has the terminal, and what is done when that changes: a pure table
// from a mode and an event to the next mode and the ordered steps that get
// there. The session (terminal_session) walks the steps, the console's and
// the terminal's own (posix/terminal_control); nothing here touches the
// terminal.
#pragma once

#include <span>
#include <string_view>

namespace kx::platform {

enum class TerminalMode {
  Operator,          // the operator's shell has it (before the start, after the end, or in the background)
  Raw,               // the program paints and reads keys
  Child,             // a child has it, in the operator's settings
  StoppedAtMenu,     // stopped from outside at a prompt
  StoppedWithChild,  // the whole job stopped with the child (Ctrl+Z in a utility)
};
// Each enumerator of these three has its row (its name, a step's facts) in
// terminal_modes.cpp, in the same order; the build checks the rows against
// the last enumerator, so a new one goes before it or becomes it.
inline constexpr TerminalMode kLastTerminalMode = TerminalMode::StoppedWithChild;

enum class TerminalEvent {
  Start,
  HandOver,               // the screen and terminal go to a child (or a message)
  ChildStarted,           // the child runs, in the foreground, interrupts ignored
  ChildStopped,           // by SIGTSTP, SIGTTIN or SIGTTOU, or SIGSTOP under a job-control shell
  ChildStoppedOrphaned,   // by any stop signal where no shell would ever continue it
  ChildEnded,             // the child's end is seen, before it is reaped: its job's group may hold leftovers
  ChildExited,            // ended with its own settings in force
  ChildKilled,            // killed by a signal: its settings are not the operator's
  SuspendAsked,           // SIGTSTP at a prompt
  Continued,              // SIGCONT with the program in the terminal's foreground group
  ContinuedInBackground,  // SIGCONT with another group in the foreground (bg)
  ContinuedToEnd,         // SIGCONT in the background with SIGTERM or SIGHUP pending (kill %1)
  End,                    // the orderly end
  EndBySignal,            // SIGTERM or SIGHUP is acted on
  Crash,                  // a fatal signal: from the handler, async-signal-safe steps only
};
inline constexpr TerminalEvent kLastTerminalEvent = TerminalEvent::Crash;

enum class TerminalStep {
  SaveOperatorSettings,          // the settings now in force are the operator's
  ApplyRawMode,                  // the program's raw mode (re-read first: an outside stop may have changed them)
  ApplyOperatorSettings,         // the operator's settings
  AdoptChildSettingsIfLineMode,  // the child's settings become the operator's when a line mode with echo
  SaveChildSettings,             // the child's settings, for after a stop of the whole job
  ApplyChildSettings,            // and back to them when the job goes on
  TakeForeground,                // the program's group becomes the terminal's foreground (SIGTTOU ignored)
  GiveForegroundToChild,         // the group the child had in the foreground gets it again
  ContinueChildGroup,            // SIGCONT to the child's whole process group
  WakeLeftoverReaders,  // SIGTTIN to what the ended child left in its group: a read begun in the foreground fails
  SendReset,            // every mode a child may leave set, to the state the program paints in (moves the cursor)
  PaintLastFrame,       // the console's last frame, before the child draws, or at the end
  HandBack,             // the terminal's own colours, cursor and shape, at the end
  GiveBackReadAhead,    // redirected input read ahead goes back to its descriptor
  TakeWaitingKeys,      // all the terminal holds (a paste to its end), read while still raw
  TypeAheadIntoChild,   // the keys typed ahead go into the terminal's input for the child
  TakeBackTypeAhead,    // keys not typed in, after what the child left unread
  AskCursorPosition,    // where the child left the cursor (before the reset moves it)
  AwaitCursorAnswers,   // a cursor question still outstanding is answered (or its wait is over) first
  ForgetScreen,         // nothing the terminal shows is known any more
  Repaint,              // the whole screen, now
  DiscardInput,         // unread terminal input is dropped (TCIFLUSH): never a shell command
  Stop,                 // SIGSTOP to the program itself
  DieBySignal,          // the end signal again, at its default: the program dies by it
};
inline constexpr TerminalStep kLastTerminalStep = TerminalStep::DieBySignal;

struct TerminalTransition {
  TerminalMode next = TerminalMode::Operator;
  std::span<const TerminalStep> steps;
  bool known = false;  // false: the event means nothing in this mode; nothing changes
};

TerminalTransition NextTerminalMode(TerminalMode mode, TerminalEvent event);

class ConsoleSteps;
// Whether the step sets or reads the terminal, or types into it: such a
// step is never done while the operator's shell has the terminal, nor
// before the program's group has taken the foreground back.
bool TouchesTerminal(TerminalStep step);
// Whether the step is the console's own (ConsoleSteps).
bool IsConsoleStep(TerminalStep step);
// Carries out a step that is the console's own; false for any other step.
bool DoConsoleStep(ConsoleSteps& console, TerminalStep step);

std::string_view ModeName(TerminalMode mode);
std::string_view EventName(TerminalEvent event);
std::string_view StepName(TerminalStep step);

}  // namespace kx::platform
