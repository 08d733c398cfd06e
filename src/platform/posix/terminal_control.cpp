// SPDX-License-Identifier: MIT
#include "platform/posix/terminal_control.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/process_table.hpp"
#include "platform/terminal_capabilities.hpp"

namespace kx::platform {

namespace {

// What the crash path needs, kept where a signal handler can read it
// without locks.
volatile std::sig_atomic_t g_crash_ready = 0;
volatile std::sig_atomic_t g_crash_mode = 0;
int g_crash_fd = -1;
// The outer groups (see TerminalCalls::OuterGroups), as many as fit.
pid_t g_crash_outer_groups[8] = {};
volatile std::sig_atomic_t g_crash_outer_count = 0;
termios g_crash_settings{};
char g_crash_reset[1024] = {};
std::size_t g_crash_reset_bytes = 0;

// Whether no shell the program runs under has taken the terminal (a
// terminal that is no controlling one has no foreground group: it is the
// program's). Async-signal-safe.
bool CrashTerminalIsOurs() {
  const pid_t foreground = ::tcgetpgrp(g_crash_fd);
  for (int i = 0; i < g_crash_outer_count; ++i) {
    if (g_crash_outer_groups[i] == foreground) return false;
  }
  return true;
}

// How long the crash path waits for a terminal that takes no bytes now
// (the descriptor is non-blocking) before it gives up on the rest.
constexpr int kCrashWriteWaitMs = 1000;

// Async-signal-safe: all of `bytes` written. A signal may end a write
// before its first byte (the job the crash has just continued tells its
// continue by SIGCHLD, and no handler restarts a call), and the terminal
// may take nothing at the moment: both are tried again. Only a terminal
// that fails, or stays full, is given up on.
void WriteFromHandler(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      int ready = 0;
      while ((ready = ::poll(&room, 1, kCrashWriteWaitMs)) < 0 && errno == EINTR) {
      }
      if (ready > 0) continue;
    }
    return;
  }
}

// Async-signal-safe: the crash row of the mode table, with the calls a
// handler may make.
void CrashSteps(int /*signal_number*/) {
  if (!g_crash_ready) return;
  const auto mode = static_cast<TerminalMode>(g_crash_mode);
  if (!CrashTerminalIsOurs()) return;
  for (const TerminalStep step : NextTerminalMode(mode, TerminalEvent::Crash).steps) {
    if (step == TerminalStep::TakeForeground) {
      // From the background a terminal setting would stop the program.
      ::signal(SIGTTOU, SIG_IGN);
      while (::tcsetpgrp(g_crash_fd, ::getpgrp()) != 0 && errno == EINTR) {
      }
    } else if (step == TerminalStep::SendReset) {
      // The reset moves the cursor to the top; the shell's next line goes
      // below the screen instead.
      static constexpr char kBottom[] = "\x1b[999;1H\r\n";
      WriteFromHandler(g_crash_fd, g_crash_reset, g_crash_reset_bytes);
      WriteFromHandler(g_crash_fd, kBottom, sizeof kBottom - 1);
    } else if (step == TerminalStep::ApplyOperatorSettings) {
      while (::tcsetattr(g_crash_fd, TCSANOW, &g_crash_settings) != 0 && errno == EINTR) {
      }
    }
  }
}

// The groups of the ancestors in the same session, nearest first, each
// once, the program's own left out (`sh -c` wrappers share it): the first
// is the job-control shell's. None when there is none: the group is then
// orphaned and nobody would continue a stopped job.
std::vector<pid_t> FindOuterGroups() {
  const pid_t own = ::getpgrp();
  const pid_t session = ::getsid(0);
  std::vector<pid_t> groups;
  pid_t pid = ::getpid();
  for (int depth = 0; depth < 64; ++depth) {
    pid = ParentOf(pid);
    if (pid <= 1 || ::getsid(pid) != session) break;
    const pid_t group = ::getpgid(pid);
    if (group < 0) break;
    if (group != own && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  return groups;
}

// The real system calls.
class RealCalls : public TerminalCalls {
 public:
  explicit RealCalls(int fd) : fd_(fd) {}
  std::optional<termios> Settings() override {
    termios current{};
    if (::tcgetattr(fd_, &current) != 0) return std::nullopt;
    return current;
  }
  // TCSANOW, never TCSAFLUSH: keys typed ahead stay; output already written
  // was processed when it was written, so there is nothing to drain.
  void Apply(const termios& settings) override { ::tcsetattr(fd_, TCSANOW, &settings); }
  pid_t Foreground() override { return ::tcgetpgrp(fd_); }
  void GiveForeground(pid_t group) override {
    // A background group that calls tcsetpgrp gets SIGTTOU unless it is ignored.
    const SignalSetFor ignored(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(fd_, group);
  }
  pid_t OwnGroup() override { return ::getpgrp(); }
  void SignalGroup(pid_t group, int sig) override { ::kill(-group, sig); }
  std::optional<unsigned long long> StartTime(pid_t pid) override { return StartTimeOf(pid); }
  bool ProcessesMadeSince(pid_t leader) override { return LastPidGiven() != leader; }
  void WakeOrphanedLeftovers(unsigned long long leader_started) override {
    woken_.clear();
    const dev_t terminal = TerminalDeviceOf(fd_);
    for (const pid_t pid : OrphanedLeftoversSince(leader_started, FindOuterGroups(), stopped_)) {
      if (SignalThreadsThatMayRead(pid, SIGTTIN, terminal)) woken_.push_back(pid);
    }
  }
  void AwaitSignalTaken(pid_t group, int sig) override {
    // 100 ms at most by the clock, however slow the looks on a busy machine.
    constexpr auto kGiveUp = std::chrono::milliseconds(100);
    constexpr int kLookAgainMs = 1;
    const auto give_up_at = std::chrono::steady_clock::now() + kGiveUp;
    const auto pending = [&] {
      return GroupHasSignalPending(group, sig) ||
             std::any_of(woken_.begin(), woken_.end(), [sig](pid_t pid) { return ProcessHasSignalPending(pid, sig); });
    };
    while (pending() && std::chrono::steady_clock::now() < give_up_at) ::poll(nullptr, 0, kLookAgainMs);
  }
  void DiscardInput() override { ::tcflush(fd_, TCIFLUSH); }
  int WaitingBytes() override {
    int waiting = 0;
    return ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
  }
  void StopOwnGroup() override {
    // As a Ctrl+Z would have been: a wrapper (`sh -c`) the program runs
    // under stops too, so the job-control shell sees its whole job
    // stopped. In an orphaned group the kernel discards it: a program
    // nobody could continue does not stop. (Sent to the caller's own
    // group, it is taken before kill returns.)
    const SignalSetFor at_default(SIGTSTP, SIG_DFL);
    const unsigned long long from = BootTicksNow();
    ::kill(0, SIGTSTP);
    // What the operator's shell starts meanwhile is the operator's, never a
    // job's leftover.
    stopped_.push_back({from, BootTicksNow()});
  }
  std::vector<pid_t> OuterGroups() override { return FindOuterGroups(); }
  void DieBy(int signal_number) override { DieBySignal(signal_number); }

 private:
  int fd_;
  std::vector<pid_t> woken_;         // by the last WakeOrphanedLeftovers
  std::vector<TickWindow> stopped_;  // while the program was stopped
};

}  // namespace

SignalVerdict ActOnSignal(int signal_number, Waiter waiter, PosixTerminalControl* control,
                          TerminalMode without_control) {
  const TerminalMode mode = control ? control->mode() : without_control;
  const bool for_child = waiter == Waiter::Child;
  // A prompt's read during a hand-over reads keys only to type them in:
  // what the child's wait takes goes back to the queue for it.
  const auto leave_for_child = [signal_number] {
    QueueSignal(signal_number);
    return SignalVerdict::LeftForTheChildWait;
  };
  switch (Route(mode, signal_number)) {
    case SignalAction::BreakKey: return SignalVerdict::BreakKey;
    case SignalAction::End: return for_child ? SignalVerdict::EndTheJob : SignalVerdict::End;
    case SignalAction::WindowChanged: return SignalVerdict::WindowChanged;
    case SignalAction::Suspend:
      if (control) control->Suspend();
      return SignalVerdict::None;
    case SignalAction::Continue:
      if (control) control->Continued();
      return SignalVerdict::None;
    case SignalAction::ForwardToChild: return for_child ? SignalVerdict::EndTheJob : leave_for_child();
    case SignalAction::KeepForLater: return for_child ? SignalVerdict::KeepForLater : leave_for_child();
    case SignalAction::ChildChanged: {
      // A stop is told only by SIGCHLD: the child's wait looks again.
      const bool child_modes = mode == TerminalMode::Child || mode == TerminalMode::StoppedWithChild;
      if (for_child || !child_modes) return SignalVerdict::None;
      return leave_for_child();
    }
    default: return SignalVerdict::None;
  }
}

TerminalCalls& PosixTerminalCalls(int fd) {
  // One terminal a run: the calls live as long as the program.
  static RealCalls* calls = nullptr;
  if (calls == nullptr) calls = new RealCalls(fd);
  return *calls;
}

PosixTerminalControl::PosixTerminalControl(int fd) : PosixTerminalControl(fd, PosixTerminalCalls(fd)) {}

PosixTerminalControl::PosixTerminalControl(int fd, TerminalCalls& calls) : fd_(fd), calls_(calls) {
  SetCrashHook(CrashSteps);
}

void PosixTerminalControl::DieBy(int signal_number) {
  if (signal_number != 0) calls_.DieBy(signal_number);
}

void PosixTerminalControl::SetCrashReset(std::string_view text) {
  // A reset too long for the handler's copy (an entry's rmcup of kilobytes)
  // gives way to the built-in one, of the xterm forms: never half of one,
  // never none.
  const std::string built_in = ChildResetSequence(TerminalCapabilities{}) + HandBackSequence(TerminalCapabilities{});
  static_assert(sizeof g_crash_reset >= 256, "the built-in reset fits");
  if (text.size() > sizeof g_crash_reset) text = built_in;
  g_crash_reset_bytes = 0;
  text.copy(g_crash_reset, text.size());
  g_crash_reset_bytes = text.size();
}

bool PosixTerminalControl::MayUseTerminal() const {
  return (walker_.mode() != TerminalMode::Operator || walker_.InTransition()) && TerminalIsOurs();
}

pid_t PosixTerminalControl::ChildForegroundGroup() const {
  const pid_t foreground = calls_.Foreground();
  if (foreground <= 0 || foreground == calls_.OwnGroup() || IsOuterGroup(foreground)) return -1;
  return foreground;
}

int PosixTerminalControl::TerminalForJob() const { return calls_.Foreground() == calls_.OwnGroup() ? fd_ : -1; }

// Whether the operator's shell has not taken the terminal (a terminal that
// is no controlling one has no foreground group: it is the program's).
bool PosixTerminalControl::TerminalIsOurs() const {
  return outer_groups_.empty() || !IsOuterGroup(calls_.Foreground());
}

bool PosixTerminalControl::IsOuterGroup(pid_t group) const {
  return std::find(outer_groups_.begin(), outer_groups_.end(), group) != outer_groups_.end();
}

void PosixTerminalControl::ChildStarted(pid_t child) {
  child_ = child;
  child_group_ = child;  // each child leads a group of its own
  reset_owed_ = true;    // whatever the child sets, the next reset puts back
  Fire(TerminalEvent::ChildStarted);
}

void PosixTerminalControl::ChildStopped(pid_t child, int /*stop_signal*/) {
  child_ = child;
  // The job's group is never orphaned (the program is its parent, in
  // another group of the session), so the kernel stops it by any stop
  // signal; only a job-control shell above the program would ever
  // continue the program, and with it the job.
  Fire(operator_group_ > 0 ? TerminalEvent::ChildStopped : TerminalEvent::ChildStoppedOrphaned);
}

void PosixTerminalControl::ChildEnded(bool killed, bool failed) {
  // Whether the console asks where the child left the cursor may hang on it.
  if (ConsoleSteps* console = walker_.console_steps()) console->ChildEndSeen(failed);
  // An end asked for while the child ran goes from the child's mode to the
  // end itself: no raw mode, no cursor question, no reset on the way.
  if (PendingEndSignal() != 0) {
    Fire(TerminalEvent::ChildEnded);
  } else {
    Fire(killed ? TerminalEvent::ChildKilled : TerminalEvent::ChildExited);
  }
  child_ = -1;
}

void PosixTerminalControl::Suspend() { Fire(TerminalEvent::SuspendAsked); }

void PosixTerminalControl::TakeBack() {
  if (const int signal_number = PendingEndSignal(); signal_number != 0 && walker_.mode() == TerminalMode::Child) {
    throw SignalEnd{signal_number};
  }
  Fire(TerminalEvent::ChildExited);  // nothing once the child's end was told
}

TerminalEvent PosixTerminalControl::ContinueEvent() const {
  if (TerminalIsOurs()) return TerminalEvent::Continued;
  return PendingEndSignal() ? TerminalEvent::ContinuedToEnd : TerminalEvent::ContinuedInBackground;
}

void PosixTerminalControl::End(int signal_number) { walker_.End(signal_number); }

void PosixTerminalControl::EnterMode(TerminalMode mode) {
  // What the last transition read may have changed since (an stty from
  // outside during a stop).
  settings_read_.reset();
  g_crash_mode = static_cast<std::sig_atomic_t>(mode);
  SetSignalMode(mode);
}

bool PosixTerminalControl::BeforeStep(TerminalStep step) {
  using S = TerminalStep;
  if (TouchesTerminal(step) && !TerminalIsOurs()) return false;
  // No question is asked with an end pending: its answer would be left for
  // the operator's shell to read.
  if (step == S::AskCursorPosition) return PendingEndSignal() == 0;
  // The reset once for each child: never twice for one, never without one.
  if (step == S::SendReset) return std::exchange(reset_owed_, false);
  return true;
}

std::optional<TerminalEvent> PosixTerminalControl::Do(TerminalStep step) {
  using S = TerminalStep;
  switch (step) {
    case S::SaveOperatorSettings:
      outer_groups_ = calls_.OuterGroups();
      operator_group_ = outer_groups_.empty() ? -1 : outer_groups_.front();
      if (const std::optional<termios> current = calls_.Settings()) {
        operator_settings_ = *current;
        settings_read_ = *current;
      }
      CopyForCrashPath();
      return std::nullopt;
    case S::ApplyRawMode: ApplyRawMode(); return std::nullopt;
    case S::ApplyOperatorSettings:
      if (operator_settings_) Apply(*operator_settings_);
      return std::nullopt;
    case S::AdoptChildSettingsIfLineMode: {
      // As job-control shells do: only a line mode with echo is the
      // operator's own (an stty made in the shell drop); a child that left
      // the terminal raw or silent gets the settings from before it.
      const std::optional<termios> current = calls_.Settings();
      if (current && (current->c_lflag & ICANON) && (current->c_lflag & ECHO)) {
        operator_settings_ = *current;
        CopyForCrashPath();
      }
      return std::nullopt;
    }
    case S::SaveChildSettings: {
      child_settings_ = calls_.Settings();
      return std::nullopt;
    }
    case S::ApplyChildSettings:
      if (child_settings_) Apply(*child_settings_);
      return std::nullopt;
    case S::TakeForeground:
      // A shell drop holds the terminal in a group of its own, or left it to
      // a group that is gone; a shell the program runs under keeps it when
      // it has it (also one further out, in a run started from another's
      // shell drop: that one may have ended and its login shell taken the
      // terminal back).
      if (const pid_t foreground = calls_.Foreground(); foreground != calls_.OwnGroup() && !IsOuterGroup(foreground)) {
        calls_.GiveForeground(calls_.OwnGroup());
      }
      return std::nullopt;
    case S::GiveForegroundToChild: {
      // Only a terminal the program holds is given: in the background after
      // bg, the job reads and stops on SIGTTIN, and the program follows it,
      // until fg. It goes to the job's own group, as a shell's fg gives it:
      // a job that had given it to a group of its own gives it again (one
      // that passes a stop up, as sudo does, gives it on its continue; a
      // group the program gave it to instead would leave that call stopped
      // on SIGTTOU, and the program with it, at every fg).
      const pid_t foreground = calls_.Foreground();
      if (child_group_ > 0 && foreground == calls_.OwnGroup()) calls_.GiveForeground(child_group_);
      return std::nullopt;
    }
    case S::WakeLeftoverReaders:
      if (child_group_ > 0) {
        calls_.SignalGroup(child_group_, SIGTTIN);
        // What the job left outside its group is found in the process table
        // (a look of half a millisecond or so, not made for a job that made
        // no process). A reader woken late, on a busy machine, would still
        // read what arrives before it runs (a read takes what is there before
        // it looks at its signals): the next screen, and with it any key
        // typed at it or the cursor answer, waits until each has run.
        if (!calls_.ProcessesMadeSince(child_group_)) return std::nullopt;
        if (const std::optional<unsigned long long> started = calls_.StartTime(child_group_)) {
          calls_.WakeOrphanedLeftovers(*started);
        }
        calls_.AwaitSignalTaken(child_group_, SIGTTIN);
      }
      return std::nullopt;
    case S::ContinueChildGroup:
      if (child_group_ > 0) {
        calls_.SignalGroup(child_group_, SIGCONT);
      }
      return std::nullopt;
    case S::DiscardInput: calls_.DiscardInput(); return std::nullopt;
    case S::Stop:
      calls_.StopOwnGroup();
      // Continued after a stop of its own: where the program now stands decides.
      return ContinueEvent();
    default: return std::nullopt;  // the console's steps are the walker's
  }
}

void PosixTerminalControl::ApplyRawMode() {
  // Read once in a transition: the start saves the settings and goes raw
  // on one read.
  const std::optional<termios> current = settings_read_ ? settings_read_ : calls_.Settings();
  if (!current || !operator_settings_) return;
  // Keys typed before the start, or while a child had the terminal, were
  // read in a line mode that may have turned Enter into LF.
  typed_ahead_ = (current->c_iflag & ICRNL) ? calls_.WaitingBytes() : 0;
  termios raw = *operator_settings_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | (keep_signal_keys_ ? 0 : ISIG));
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  Apply(raw);
}

void PosixTerminalControl::UndoLineModeOnTypeAhead(std::string& bytes) {
  // During a hand-over every byte came through the operator's line mode.
  const bool line_mode =
      walker_.mode() == TerminalMode::Child && operator_settings_ && (operator_settings_->c_iflag & ICRNL);
  for (std::size_t i = 0; i < bytes.size() && (line_mode || typed_ahead_ > 0); ++i) {
    if (bytes[i] == '\n') bytes[i] = '\r';
    if (!line_mode) --typed_ahead_;
  }
}

void PosixTerminalControl::Apply(const termios& settings) {
  settings_read_.reset();
  calls_.Apply(settings);
}

void PosixTerminalControl::CopyForCrashPath() {
  if (!operator_settings_) return;
  g_crash_ready = 0;
  g_crash_fd = fd_;
  g_crash_outer_count = 0;
  for (const pid_t group : outer_groups_) {
    if (g_crash_outer_count == static_cast<int>(std::size(g_crash_outer_groups))) break;
    g_crash_outer_groups[g_crash_outer_count] = group;
    g_crash_outer_count = g_crash_outer_count + 1;
  }
  g_crash_settings = *operator_settings_;
  g_crash_ready = 1;
}

}  // namespace kx::platform
