// SPDX-License-Identifier: MIT
#include "platform/posix/signals.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iterator>

namespace kx::platform {

namespace {

using A = SignalAction;

// What each signal does in each mode, in the order of TerminalMode:
// operator, raw, child, stopped at the menu, stopped with the child. The
// order of the rows is the order pending signals are taken in.
struct RouteRow {
  int signal_number;
  SignalAction in_mode[5];
};
constexpr RouteRow kRoutes[] = {
    {SIGTERM, {A::End, A::End, A::ForwardToChild, A::End, A::ForwardToChild}},
    {SIGHUP, {A::End, A::End, A::ForwardToChild, A::End, A::ForwardToChild}},
    // While a child runs, Ctrl+C and Ctrl+\ are the child's.
    {SIGINT, {A::BreakKey, A::BreakKey, A::Ignore, A::BreakKey, A::Ignore}},
    {SIGQUIT, {A::Crash, A::Crash, A::Ignore, A::Crash, A::Ignore}},
    {SIGCHLD, {A::ChildChanged, A::ChildChanged, A::ChildChanged, A::ChildChanged, A::ChildChanged}},
    // A Ctrl+Z typed while the child has the terminal stops the child; the
    // program follows it when the wait sees the stop.
    {SIGTSTP, {A::Ignore, A::Suspend, A::Ignore, A::Ignore, A::Ignore}},
    {SIGCONT, {A::Ignore, A::Continue, A::Ignore, A::Ignore, A::Ignore}},
    {SIGWINCH, {A::Ignore, A::WindowChanged, A::KeepForLater, A::KeepForLater, A::KeepForLater}},
    {SIGPIPE, {A::Ignore, A::Ignore, A::Ignore, A::Ignore, A::Ignore}},
};

// The signals of the table, in its order.
constexpr auto kRoutedSignals = [] {
  std::array<int, std::size(kRoutes)> signals{};
  for (std::size_t i = 0; i < signals.size(); ++i) signals[i] = kRoutes[i].signal_number;
  return signals;
}();

// As kJobGraceMs: the time a crash gives a job's leader to end on the hang-up.
constexpr int kCrashJobGraceMs = 2000;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Each routed signal has a pending flag, so none is lost however many
// come, and many of one kind count once.
volatile sig_atomic_t g_pending[std::size(kRoutes)] = {};
// An end signal once taken: the program is ending from then on.
volatile sig_atomic_t g_end_taken = 0;

// Only a wake-up for poll(): it may fill up, the flags hold the signals.
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_running_job = 0;
void (*g_crash_hook)(int) = nullptr;

// The mode the routing table is read in; set at every mode change with no
// system call (the handlers stay installed).
volatile sig_atomic_t g_mode = 0;

// The crash's share of a job's end, with async-signal-safe calls only: the
// leader is not reaped, so the group's number stays the job's meanwhile.
void EndRunningJob() {
  const auto leader = static_cast<pid_t>(g_running_job);
  if (leader <= 0) return;
  constexpr int kStepMs = 20;
  for (int waited_ms = 0; waited_ms < kCrashJobGraceMs; waited_ms += kStepMs) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == leader) {
      break;
    }
    timespec step{0, kStepMs * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  ::kill(-leader, SIGKILL);
}

void OnCrash(int signal_number) {
  // The job first, so that it writes nothing after the terminal is put back.
  if (const auto leader = static_cast<pid_t>(g_running_job); leader > 0) {
    ::kill(-leader, SIGHUP);
    ::kill(-leader, SIGCONT);
  }
  if (g_crash_hook) g_crash_hook(signal_number);
  EndRunningJob();
  // At its default (the crash signals are installed with SA_RESETHAND
  // already), unblocked inside its own handler, and again.
  struct sigaction at_default {};
  at_default.sa_handler = SIG_DFL;
  sigemptyset(&at_default.sa_mask);
  ::sigaction(signal_number, &at_default, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

// The one handler of the routed signals: what the signal does is the
// routing table's, in the mode the session is in now.
void OnRoutedSignal(int signal_number) {
  const int saved_errno = errno;
  switch (Route(static_cast<TerminalMode>(g_mode), signal_number)) {
    case A::Ignore: break;
    case A::Crash: OnCrash(signal_number); break;
    default: QueueSignal(signal_number); break;
  }
  errno = saved_errno;
}

// Whether the table ignores the signal in every mode (SIGPIPE: a write to a
// closed pipe fails with EPIPE instead).
bool IgnoredInEveryMode(const RouteRow& row) {
  for (const SignalAction action : row.in_mode) {
    if (action != A::Ignore) return false;
  }
  return true;
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

bool IsEnd(int signal_number) { return signal_number == SIGTERM || signal_number == SIGHUP; }

}  // namespace

void Wake() {
  const unsigned char byte = 1;
  const ssize_t ignored = ::write(g_wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Empties the wake-up pipe; the pending flags keep the signals.
void DrainWakeUps() {
  unsigned char bytes[64];
  while (::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

SignalAction Route(TerminalMode mode, int signal_number) {
  for (const RouteRow& row : kRoutes) {
    if (row.signal_number == signal_number) return row.in_mode[static_cast<std::size_t>(mode)];
  }
  return A::Ignore;
}

std::span<const int> RoutedSignals() { return kRoutedSignals; }

void QueueSignal(int signal_number) {
  for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
    if (kRoutes[i].signal_number == signal_number) g_pending[i] = 1;
  }
  Wake();
}

SignalSetFor::SignalSetFor(int signal_number, void (*disposition)(int)) : signal_number_(signal_number) {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number_, &action, &previous_);
}

SignalSetFor::~SignalSetFor() { ::sigaction(signal_number_, &previous_, nullptr); }

void InstallSignalHandlers(TerminalMode mode) {
  if (g_wake_pipe[0] < 0) {
#ifdef __APPLE__
    // No pipe2 there: the flags are set one by one.
    if (::pipe(g_wake_pipe) == 0) {
      for (const int fd : g_wake_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
#else
    if (::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
#endif
  }
  for (const int s : kCrashSignals) Install(s, OnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  SetSignalMode(mode);
  // Once, for the whole run: the mode decides what each signal does. No
  // SA_RESTART: a blocking call interrupted by an ending signal gives up at
  // once (EINTR) rather than be restarted, and every wait looks again.
  for (const RouteRow& row : kRoutes) {
    Install(row.signal_number, IgnoredInEveryMode(row) ? SIG_IGN : OnRoutedSignal, 0);
  }
}

void SetSignalMode(TerminalMode mode) { g_mode = static_cast<sig_atomic_t>(mode); }

void SetCrashHook(void (*hook)(int)) { g_crash_hook = hook; }

int SignalPipe() { return g_wake_pipe[0]; }

bool SignalsPending() {
  for (const sig_atomic_t pending : g_pending) {
    if (pending) return true;
  }
  return false;
}

int TakeQueuedSignal() {
  DrainWakeUps();
  int taken = 0;
  bool more = false;
  for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
    if (!g_pending[i]) continue;
    if (taken == 0) {
      g_pending[i] = 0;
      taken = kRoutes[i].signal_number;
    } else {
      more = true;
    }
  }
  if (IsEnd(taken) && g_end_taken == 0) g_end_taken = taken;
  // The pipe was emptied: the signals still pending wake the next wait.
  if (more) Wake();
  return taken;
}

int PendingEndSignal() {
  for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
    if (g_pending[i] && IsEnd(kRoutes[i].signal_number)) return kRoutes[i].signal_number;
  }
  return g_end_taken;
}

void DieBySignal(int signal_number) {
  if (signal_number == 0) return;
  Install(signal_number, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

void SetRunningJob(int leader) { g_running_job = leader; }

}  // namespace kx::platform
