// SPDX-License-Identifier: MIT
// The terminal's own part of the session on POSIX: it carries out the
// terminal's steps of the mode table (terminal_modes), walked by the one
// walker (terminal_session), on the controlling terminal. It owns the
// termios copies, the foreground-group calls, the program's own stop and
// death and the async-signal-safe copies the crash path reads; the
// console's steps go through ConsoleSteps.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cursor_questions.hpp"
#include "platform/host.hpp"
#include "platform/posix/terminal_calls.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/terminal_session.hpp"

namespace kx::platform {

// What a wait does with a signal it took.
enum class SignalVerdict {
  None,                 // nothing more: ignored, or carried out already (a suspend, a continue)
  BreakKey,             // Ctrl+Break for the prompt
  End,                  // the orderly end by this signal
  WindowChanged,        // the size may have changed
  EndTheJob,            // in the child's wait: the job is ended, and the program after it
  KeepForLater,         // in the child's wait: queued again once the child has ended
  LeftForTheChildWait,  // queued again for the child's wait: this read looks no more at signals
};

enum class Waiter { Prompt, Child };

class PosixTerminalControl;

// The one place that acts on a signal's route, for every wait (a prompt's
// read, the wait for a child): the routing table in the mode the session
// is in (`without_control` where there is no terminal).
SignalVerdict ActOnSignal(int signal_number, Waiter waiter, PosixTerminalControl* control,
                          TerminalMode without_control);

class PosixTerminalControl : public TerminalControl {
 public:
  explicit PosixTerminalControl(int fd);
  // With the calls given (a test's fake); `fd` is what the crash path and
  // the jobs are given.
  PosixTerminalControl(int fd, TerminalCalls& calls);

  void SetConsoleSteps(ConsoleSteps* steps) { walker_.SetConsoleSteps(steps); }
  // The reset the crash path sends (kept where a signal handler reads it).
  static void SetCrashReset(std::string_view text);
  // While the keys come from redirected standard input the terminal's own
  // keys are not read, so its Ctrl+C must still reach the program as
  // SIGINT (Ctrl+Break): raw mode then keeps the signal keys.
  void KeepSignalKeys(bool keep) { keep_signal_keys_ = keep; }

  TerminalMode mode() const { return walker_.mode(); }
  // Whether the program may use the terminal now: it is in no mode of the
  // operator's, and the operator's shell is not the terminal's foreground.
  bool MayUseTerminal() const;

  void Start() { Fire(TerminalEvent::Start); }
  void HandOver() { Fire(TerminalEvent::HandOver); }
  // The terminal a new job's group is given as it starts, -1 when the
  // program does not hold it (in the background after bg, or no
  // controlling terminal).
  int TerminalForJob() const;
  // From the launcher: the child runs, the leader of a group of its own
  // (interrupts are ignored by now).
  void ChildStarted(pid_t child);
  // From the launcher: the child stopped with `stop_signal`. Returns once
  // the child may go on.
  void ChildStopped(pid_t child, int stop_signal);
  // From the launcher, where the child's end is seen, before it is
  // reaped: the take-back (raw mode again), or, with an end signal
  // pending, the terminal only, for the end's row to follow.
  // `failed`: killed, or ended with a status other than 0.
  void ChildEnded(bool killed, bool failed);
  // From the launcher: the child is reaped; its group's number is not
  // signalled again, it may be another's now.
  void ChildReaped() { child_group_ = -1; }
  // Back from a hand-over in which no child ran (or one whose end was
  // told already: nothing then). Throws SignalEnd when an end signal is
  // pending: the end's row takes the terminal back.
  void TakeBack();
  // SIGTSTP at a prompt: returns after the program is continued. Asked
  // while the steps of another transition run (the take-back waits for the
  // cursor report), the stop follows those steps, so that the answer is
  // read first and one transition never starts inside another.
  void Suspend();
  // SIGCONT at a prompt.
  void Continued() { Fire(ContinueEvent()); }
  // The end's row; an end by a signal dies by it at its last step.
  void End(int signal_number);

  // The cursor position questions sent and not yet answered, for the whole run.
  CursorQuestions& cursor_questions() { return questions_; }

  // The group a child gave the terminal to (a shell drop's job), to be hung
  // up with it; -1 when the terminal is the program's or the operator's.
  pid_t ChildForegroundGroup() const;

  // Keys typed before the program started, or while a child had the
  // terminal, were read in a line mode that turned Enter into LF; this
  // undoes that for those bytes only.
  void UndoLineModeOnTypeAhead(std::string& bytes);

  // TerminalControl: the walker's calls.
  void EnterMode(TerminalMode mode) override;
  bool BeforeStep(TerminalStep step) override;
  std::optional<TerminalEvent> Do(TerminalStep step) override;
  // The end signal again, at its default and unblocked.
  void DieBy(int signal_number) override;

 private:
  void Fire(TerminalEvent event) { walker_.Fire(event); }

  TerminalEvent ContinueEvent() const;
  void ApplyRawMode();
  void Apply(const termios& settings);
  bool TerminalIsOurs() const;
  bool IsOuterGroup(pid_t group) const;
  void CopyForCrashPath();

  int fd_;
  TerminalCalls& calls_;
  TerminalSession walker_{*this};
  bool keep_signal_keys_ = false;
  bool reset_owed_ = false;          // a child ran since the last reset
  int typed_ahead_ = 0;              // bytes waiting when raw mode was entered
  pid_t operator_group_ = -1;        // the job-control shell's group, when there is one
  std::vector<pid_t> outer_groups_;  // it and the groups of shells further out
  pid_t child_ = -1;
  pid_t child_group_ = -1;
  std::optional<termios> operator_settings_;
  std::optional<termios> child_settings_;
  CursorQuestions questions_;
  // The terminal's settings as the transition in progress last read them,
  // until something sets them: the start reads them once, not once to save
  // them and again to go raw.
  std::optional<termios> settings_read_;
};

}  // namespace kx::platform
