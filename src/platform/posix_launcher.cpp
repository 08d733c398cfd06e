// SPDX-License-Identifier: MIT
#include "platform/posix_launcher.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <vector>

#include "platform/enter_directory.hpp"
#include "platform/posix_inherited_files.hpp"
#include "platform/posix_session.hpp"
#include "platform/posix_signals.hpp"

namespace kx::platform {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A child that was passed SIGTERM or SIGHUP and has not ended is hung up
// after a moment (an interactive shell ignores SIGTERM), and killed after
// a second if even that does not end it. 40 ms: a child that acts on
// SIGTERM has ended by then, and the program's own end, which waits for the
// child, is not held up where anyone would see it; the second gives one
// that saves its work on SIGHUP the time to do so.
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

}  // namespace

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
      if (session_) {
        session_->ChildStopped(pid, WSTOPSIG(status));
      } else {
        ::kill(pid, SIGCONT);
      }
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
      const SignalAction action = Route(session_ ? session_->mode() : TerminalMode::Child, signal_number);
      if (action == SignalAction::KeepForLater || action == SignalAction::ForwardToChild ||
          action == SignalAction::End) {
        later.push_back(signal_number);
      }
      if ((action == SignalAction::ForwardToChild || action == SignalAction::End) && ending_signal == 0) {
        ending_signal = signal_number;
        ::kill(pid, signal_number);
        // A job the shell drop gave the terminal to is hung up, as the
        // kernel does on a real hang-up; never the operator's shell.
        const pid_t foreground = session_ ? session_->ChildsForegroundGroup() : -1;
        if (foreground > 0) ::kill(-foreground, SIGHUP);
      }
    } else if (ready == 0 && escalating) {
      ::kill(pid, kEscalations[escalation++].signal_number);
    }
  }
  SetRunningChild(0);
  if (process_fd >= 0) ::close(process_fd);
  for (const int signal_number : later) QueueSignal(signal_number);
  if (session_) session_->ChildEnded(WIFSIGNALED(status));
  return status;
}

LaunchResult PosixLauncher::Run(const LaunchRequest& request) {
  // The directory is opened here and entered by its descriptor: one that is
  // gone or may not be entered is said as such, not as a missing program.
  const int directory_fd = request.directory.empty() ? -1 : OpenDirectoryToEnter(request.directory);
  if (!request.directory.empty() && directory_fd < 0) {
    LaunchResult refused;
    refused.outcome = LaunchResult::Outcome::DirectoryNotEntered;
    refused.error_number = errno;
    return refused;
  }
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
  if (directory_fd >= 0) posix_spawn_file_actions_addfchdir_np(&actions, directory_fd);
  if (request.inherited) {
    for (const auto& [fd, number] : request.inherited->Descriptors()) {
      posix_spawn_file_actions_adddup2(&actions, fd, number);
    }
  }
  // Every signal the routing table sets back to its default in the child:
  // an ignored one would survive the exec.
  sigset_t ignored;
  sigset_t none;
  sigemptyset(&ignored);
  for (const int s : RoutedSignals()) sigaddset(&ignored, s);
  sigaddset(&ignored, SIGTTOU);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &ignored);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  LaunchResult result;
  {
    // Interrupts are ignored from the hand-over on (the routing table's
    // child mode), so the child starts with the terminal's signal keys.
    // Without a terminal there is no session to switch the modes: the
    // child's own are set here, for this run.
    if (!session_) SetSignalMode(TerminalMode::Child);
    // The child shares the program's process group, and DOSBox (its
    // priority=higher) renices the whole group: the program keeps its own.
    errno = 0;
    const int own_priority = ::getpriority(PRIO_PROCESS, 0);
    const bool priority_known = errno == 0;
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
    if (error == 0) {
      if (session_) session_->ChildStarted(pid);
      const int status = WaitForChild(pid);
      if (priority_known && ::getpriority(PRIO_PROCESS, 0) != own_priority) {
        ::setpriority(PRIO_PROCESS, 0, own_priority);
      }
      result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
    } else if (error == ENOMEM || error == EAGAIN) {
      result.outcome = LaunchResult::Outcome::NoMemory;
    } else if (error == ENOENT || error == ENOTDIR) {
      result.outcome = LaunchResult::Outcome::NotFound;
    } else {
      result.outcome = LaunchResult::Outcome::Refused;
    }
    if (error != 0) result.error_number = error;
    if (!session_) SetSignalMode(TerminalMode::Raw);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (directory_fd >= 0) ::close(directory_fd);
  return result;
}

std::unique_ptr<InheritedFiles> PosixLauncher::MakeInheritedFiles(std::string_view tmpdir) {
  return std::make_unique<PosixInheritedFiles>(std::string(tmpdir));
}

void PosixLauncher::WriteAsChild(std::string_view text) {
  (void)WriteAll(STDOUT_FILENO, text);  // a child's output that cannot be written is lost, as it would be
}

int PosixLauncher::PendingEndSignal() const { return platform::PendingEndSignal(); }

}  // namespace kx::platform
