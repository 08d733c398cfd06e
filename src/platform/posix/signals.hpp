// SPDX-License-Identifier: MIT
// The host's signals, kept as pending flags, with a pipe that wakes the
// input sources and the launcher, which wait on it beside their own
// descriptors. What each signal does depends on who has the terminal: one
// routing table gives it, and the handlers and the reset for children are
// made from that table.
#pragma once

#include <signal.h>

#include "platform/terminal_modes.hpp"

namespace kx::platform {

// While it lives, `signal_number` has `disposition` (SIG_DFL or SIG_IGN);
// then the handling it had comes back.
class SignalSetFor {
 public:
  SignalSetFor(int signal_number, void (*disposition)(int));
  ~SignalSetFor();
  SignalSetFor(const SignalSetFor&) = delete;
  SignalSetFor& operator=(const SignalSetFor&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_ {};
};

enum class SignalAction {
  BreakKey,        // Ctrl+Break for the prompt
  End,             // SIGTERM, SIGHUP: the orderly end, then death by it
  WindowChanged,   // SIGWINCH: the size may have changed
  Suspend,         // put the terminal back, stop, come back
  Continue,        // SIGCONT: raw mode again when it was lost, and a repaint
  ForwardToChild,  // an end: passed on to the child, which is escalated until it ends
  ChildChanged,    // SIGCHLD: the wait for the child looks again
  KeepForLater,    // taken after the child
  Ignore,          // SIG_IGN (a child gets the default back)
  Crash,           // put the terminal back and die
};

// The action for `signal_number` in `mode`; Ignore for a signal the table
// does not know.
SignalAction Route(TerminalMode mode, int signal_number);
// The signals the table routes, in the order a pending one is taken: an end
// before anything else, a resize last.
std::span<const int> RoutedSignals();

// Creates the wake-up pipe and installs the handlers, once for the run,
// starting in `mode`.
void InstallSignalHandlers(TerminalMode mode);
// The mode the routing table is read in from now on (no system call: the
// handlers stay as installed).
void SetSignalMode(TerminalMode mode);
// Called from the crash handler, async-signal-safe, before the program dies.
void SetCrashHook(void (*hook)(int signal_number));

// The descriptor that becomes readable when a signal is queued.
int SignalPipe();
// For a wait beside the pipe that empties it (the write loop): Wake fills it
// again, DrainWakeUps empties it; the pending flags keep the signals.
void Wake();
void DrainWakeUps();
// Takes the next queued signal, or 0 when none is waiting.
int TakeQueuedSignal();
// SIGTERM or SIGHUP when one is pending or was taken (the program is then
// ending), else 0.
int PendingEndSignal();
// Whether any signal is pending, without a system call.
bool SignalsPending();
// Queues a signal again (one taken but left for later).
void QueueSignal(int signal_number);
// The job being waited for, by its leader's pid, which is its group's
// number (0: none). A crash hangs its whole group up and continues it,
// gives it up to the job's grace time, then kills what is left, rather
// than leave it behind on the terminal.
void SetRunningJob(int leader);

// Dies by `signal_number` (0: returns): at its default, unblocked, raised.
void DieBySignal(int signal_number);

}  // namespace kx::platform
