#include "platform/posix_launcher.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <vector>

#include "platform/posix_signals.hpp"
#include "platform/posix_terminal.hpp"

namespace kx::platform {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Ignores SIGINT and SIGQUIT while a child runs; the child has the terminal.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_int_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// A child that was passed SIGTERM or SIGHUP and has not ended is hung up
// after a moment (an interactive shell ignores SIGTERM), and killed after
// a second if even that does not end it.
struct Escalation {
  int after_ms;
  int signal_number;
};
constexpr Escalation kEscalations[] = {{40, SIGHUP}, {1000, SIGKILL}};

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Whether a shell controls the program's job: its process group has a
// parent outside it in the same session. Otherwise the group is orphaned,
// nobody would ever continue a stopped job, and the kernel drops stop signals.
bool UnderJobControl() {
  const pid_t parent = ::getppid();
  if (parent <= 1) return false;
  const pid_t parent_group = ::getpgid(parent);
  return parent_group >= 0 && parent_group != ::getpgrp() && ::getsid(parent) == ::getsid(0);
}

}  // namespace

// The child stopped (Ctrl+Z in a utility, `suspend` in the shell): the whole
// job stops, so the operator's shell gets its prompt back with the
// operator's settings; after `fg` the child goes on with the terminal as it
// had it. Without job control the child is continued at once.
void PosixLauncher::StopWithChild(pid_t pid) {
  if (!terminal_ || !UnderJobControl()) {
    ::kill(pid, SIGCONT);
    return;
  }
  const std::optional<termios> child_settings = terminal_->CurrentSettings();
  const pid_t child_group = terminal_->ForegroundGroup();
  // A shell drop holds the terminal in a group of its own: take it back
  // first, or setting the operator's modes would stop the program on SIGTTOU.
  terminal_->ReclaimForeground();
  terminal_->RestoreOperatorMode();
  ::raise(SIGSTOP);
  // Continued (fg): the child's settings and, when it had a group of its own
  // (a shell), the terminal go back to it.
  if (child_settings) terminal_->ApplySettings(*child_settings);
  if (child_group > 0 && child_group != ::getpgrp()) {
    terminal_->GiveForeground(child_group);
    ::kill(-child_group, SIGCONT);
  }
  ::kill(pid, SIGCONT);
}

// Waits for the child without using CPU. A SIGTERM or SIGHUP for the
// program is passed on to the child, and the terminal's foreground group
// (a job the shell drop started) is hung up, as the kernel does on a real
// hang-up; then SIGHUP and SIGKILL follow if the child does not end, so the
// program can end without leaving anything behind. Other signals, but for
// the stop keys meant for the child, stay queued for after it.
int PosixLauncher::WaitForChild(pid_t pid) {
  SetRunningChild(pid);
  const int process_fd = OpenProcessDescriptor(pid);
  std::vector<int> later;
  int ending_signal = 0;
  std::size_t escalation = 0;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid && WIFSTOPPED(status)) {
      StopWithChild(pid);
      continue;
    }
    if (done == pid || (done < 0 && errno != EINTR)) break;
    // A stop is told by SIGCHLD, which wakes this poll; an end by both.
    pollfd fds[2] = {{SignalPipe(), POLLIN, 0}, {process_fd, POLLIN, 0}};
    int timeout_ms = process_fd >= 0 ? -1 : 50;  // without a process descriptor: look now and then
    const bool escalating = ending_signal != 0 && escalation < std::size(kEscalations);
    if (escalating) timeout_ms = kEscalations[escalation].after_ms;
    const int ready = ::poll(fds, process_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      const int signal_number = TakeQueuedSignal();
      // A Ctrl+Z typed while the child has the terminal was the child's; it
      // must not stop the program once the child is done.
      if (signal_number != 0 && signal_number != SIGTSTP && signal_number != SIGCONT && signal_number != SIGCHLD) {
        later.push_back(signal_number);
      }
      if ((signal_number == SIGTERM || signal_number == SIGHUP) && ending_signal == 0) {
        ending_signal = signal_number;
        ::kill(pid, signal_number);
        const pid_t foreground = terminal_ ? terminal_->ForegroundGroup() : -1;
        if (foreground > 0 && foreground != ::getpgrp()) ::kill(-foreground, SIGHUP);
      }
    } else if (ready == 0 && escalating) {
      ::kill(pid, kEscalations[escalation++].signal_number);
    }
  }
  SetRunningChild(0);
  if (process_fd >= 0) ::close(process_fd);
  for (const int signal_number : later) QueueSignal(signal_number);
  // A child killed by a signal had no chance to put the terminal back.
  if (WIFSIGNALED(status) && terminal_) terminal_->RestoreOperatorMode();
  return status;
}

LaunchResult PosixLauncher::Run(const LaunchRequest& request) {
  std::vector<std::string> argv_strings;
  argv_strings.push_back(request.program);
  argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_strings = request.environment;
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  // The signals this program ignores back to their defaults in the child:
  // an ignored signal would survive the exec (handled ones do not).
  sigset_t ignored;
  sigset_t none;
  sigemptyset(&ignored);
  for (const int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTTOU}) sigaddset(&ignored, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &ignored);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  LaunchResult result;
  {
    IgnoreInterrupts ignore;
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
    if (error == 0) {
      const int status = WaitForChild(pid);
      result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
    } else if (error == ENOMEM || error == EAGAIN) {
      result.outcome = LaunchResult::Outcome::NoMemory;
    } else if (error == ENOENT || error == ENOTDIR) {
      result.outcome = LaunchResult::Outcome::NotFound;
    } else {
      result.outcome = LaunchResult::Outcome::Refused;
    }
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

void PosixLauncher::WriteAsChild(std::string_view text) {
  WriteAll(STDOUT_FILENO, text);  // a child's output that cannot be written is lost, as it would be
}

int PosixLauncher::PendingEndSignal() const { return platform::PendingEndSignal(); }

}  // namespace kx::platform
