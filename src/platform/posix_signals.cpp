#include "platform/posix_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_terminal.hpp"

namespace kx::platform {

namespace {

int g_signal_pipe[2] = {-1, -1};
volatile sig_atomic_t g_running_child = 0;

void OnQueuedSignal(int signal_number) { QueueSignal(signal_number); }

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

}  // namespace

void QueueSignal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  const ssize_t ignored = ::write(g_signal_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void InstallSignalHandlers() {
  if (::pipe(g_signal_pipe) == 0) {
    for (const int fd : g_signal_pipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (const int s : {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) Install(s, OnQueuedSignal, SA_RESTART);
  for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    Install(s, OnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  Install(SIGPIPE, SIG_IGN, 0);
}

int SignalPipe() { return g_signal_pipe[0]; }

int TakeQueuedSignal() {
  unsigned char signal_number = 0;
  return ::read(g_signal_pipe[0], &signal_number, 1) == 1 ? signal_number : 0;
}

void SetRunningChild(int pid) { g_running_child = pid; }

void ReinstallStopHandler() { Install(SIGTSTP, OnQueuedSignal, SA_RESTART); }

}  // namespace kx::platform
