#include "platform/posix_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/posix_terminal.hpp"

namespace kx::platform {

namespace {

// The signals that are handled later, in the order they are taken: an end
// before anything else, a resize last. Each has a pending flag, so none is
// lost however many come, and many of one kind count once.
constexpr int kQueuedSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGCHLD, SIGTSTP, SIGCONT, SIGWINCH};
volatile sig_atomic_t g_pending[std::size(kQueuedSignals)] = {};

// Only a wake-up for poll(): it may fill up, the flags hold the signals.
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_running_child = 0;

void Wake() {
  const unsigned char byte = 1;
  const ssize_t ignored = ::write(g_wake_pipe[1], &byte, 1);
  (void)ignored;
}

void OnQueuedSignal(int signal_number) {
  const int saved_errno = errno;
  QueueSignal(signal_number);
  errno = saved_errno;
}

void OnCrash(int signal_number) {
  if (g_running_child > 0) ::kill(static_cast<pid_t>(g_running_child), SIGHUP);
  RestoreTerminalFromSignal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

// A blocking call interrupted by an ending signal must give up at once
// (EINTR) rather than be restarted, so SIGTERM and SIGHUP have no SA_RESTART.
int FlagsFor(int signal_number) { return signal_number == SIGTERM || signal_number == SIGHUP ? 0 : SA_RESTART; }

}  // namespace

void QueueSignal(int signal_number) {
  for (std::size_t i = 0; i < std::size(kQueuedSignals); ++i) {
    if (kQueuedSignals[i] == signal_number) g_pending[i] = 1;
  }
  Wake();
}

void InstallSignalHandlers() {
  if (::pipe(g_wake_pipe) == 0) {
    for (const int fd : g_wake_pipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (const int s : kQueuedSignals) Install(s, OnQueuedSignal, FlagsFor(s));
  for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    Install(s, OnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  Install(SIGPIPE, SIG_IGN, 0);
}

int SignalPipe() { return g_wake_pipe[0]; }

void DrainWakeUps() {
  unsigned char bytes[64];
  while (::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool SignalsPending() {
  for (const sig_atomic_t pending : g_pending) {
    if (pending) return true;
  }
  return false;
}

void WakeIfPending() {
  if (SignalsPending()) Wake();
}

int TakeQueuedSignal() {
  DrainWakeUps();
  int taken = 0;
  bool more = false;
  for (std::size_t i = 0; i < std::size(kQueuedSignals); ++i) {
    if (!g_pending[i]) continue;
    if (taken == 0) {
      g_pending[i] = 0;
      taken = kQueuedSignals[i];
    } else {
      more = true;
    }
  }
  // The pipe was emptied: the signals still pending wake the next wait.
  if (more) Wake();
  return taken;
}

int PendingEndSignal() {
  for (std::size_t i = 0; i < std::size(kQueuedSignals); ++i) {
    if (g_pending[i] && (kQueuedSignals[i] == SIGTERM || kQueuedSignals[i] == SIGHUP)) return kQueuedSignals[i];
  }
  return 0;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty() && !PendingEndSignal()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void SetRunningChild(int pid) { g_running_child = pid; }

void ReinstallStopHandler() { Install(SIGTSTP, OnQueuedSignal, SA_RESTART); }

}  // namespace kx::platform
