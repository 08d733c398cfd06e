// SPDX-License-Identifier: MIT
#include "platform/posix/launcher.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <vector>

#include "platform/posix/enter_directory.hpp"
#include "platform/posix/job_spawn.hpp"
#include "platform/posix/inherited_files.hpp"
#include "platform/posix/terminal_control.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/write_all.hpp"
#include "platform/posix/process_table.hpp"

namespace kx::platform {

namespace {

// How often a wait without a process descriptor, or one for the rest of a
// job's group, looks again.
constexpr int kLookAgainMs = 50;

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether the job's leader has ended. The report stays for the reaping
// wait: until then the group's number cannot be taken by a new process, so
// every signal to it reaches the job and nothing else.
bool LeaderEnded(pid_t leader) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == leader;
}

// How the ended leader ended (its report stays for the reap).
struct LeaderEnd {
  bool killed = false;  // by a signal
  bool failed = false;  // by a signal, or with a status other than 0
};
LeaderEnd HowLeaderEnded(pid_t leader) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != leader) {
    return {};
  }
  const bool killed = info.si_code != CLD_EXITED;
  return {killed, killed || info.si_status != 0};
}

// The signal of a stop of the leader, taken; 0 when it has not stopped.
int TakeStop(pid_t leader) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(leader), &info, WSTOPPED | WNOHANG) != 0 || info.si_pid != leader) return 0;
  return info.si_status;
}

}  // namespace

// Waits for the job without using CPU: its stops go to the session, which
// returns once the job may go on. A SIGTERM or SIGHUP for the program ends
// the whole job (EndJob); other signals, but for the stop keys meant for
// the job, stay queued for after it.
int PosixLauncher::WaitForJob(pid_t leader, bool interactive_shell) {
  SetRunningJob(leader);
  const int process_fd = OpenProcessDescriptor(leader);
  std::vector<int> later;
  long end_deadline_ms = -1;  // the job was told to end: SIGKILL by then
  for (;;) {
    if (const int stop_signal = TakeStop(leader)) {
      if (control_) {
        control_->ChildStopped(leader, stop_signal);
      } else {
        ::kill(-leader, SIGCONT);  // nobody could continue it
      }
      continue;
    }
    if (LeaderEnded(leader)) break;
    if (end_deadline_ms >= 0 && NowMs() >= end_deadline_ms) break;
    // A stop is told by SIGCHLD, which wakes this poll; an end by both.
    pollfd fds[2] = {{SignalPipe(), POLLIN, 0}, {process_fd, POLLIN, 0}};
    int timeout_ms = process_fd >= 0 ? -1 : kLookAgainMs;
    if (end_deadline_ms >= 0) timeout_ms = static_cast<int>(std::max(0L, end_deadline_ms - NowMs()));
    const int ready = ::poll(fds, process_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    const int signal_number = TakeQueuedSignal();
    switch (ActOnSignal(signal_number, Waiter::Child, control_, TerminalMode::Child)) {
      case SignalVerdict::EndTheJob:
        later.push_back(signal_number);
        if (end_deadline_ms < 0) {
          EndJob(leader, signal_number, interactive_shell);
          end_deadline_ms = NowMs() + kJobGraceMs;
        }
        break;
      case SignalVerdict::KeepForLater: later.push_back(signal_number); break;
      default: break;
    }
  }
  // The leader may have ended before the end signal that came with it was
  // taken (a shell that saw the terminal hang up ends at once): the program
  // is ending all the same, and what is left of the job ends with it.
  if (const int signal_number = platform::PendingEndSignal(); signal_number != 0 && end_deadline_ms < 0) {
    EndJob(leader, signal_number, interactive_shell);
    end_deadline_ms = NowMs() + kJobGraceMs;
  }
  if (end_deadline_ms >= 0) {
    // Once the leader has ended, what else of the job acts on the signal
    // gets the rest of the time; then whatever is left is killed, before
    // the leader is reaped.
    bool left = !LeaderEnded(leader);
    if (!left && interactive_shell) HangUpShellsJobs(leader);
    if (!left) {
      std::optional<bool> others;
      while ((others = GroupHasOthers(leader, leader)).value_or(true) && NowMs() < end_deadline_ms) {
        ::poll(nullptr, 0, kLookAgainMs);
      }
      left = others.value_or(true);
    }
    if (left) ::kill(-leader, SIGKILL);
  }
  // The child's end, told once where it is seen: before the reap, so that
  // its group's number is still its own for the signals of the take-back.
  if (control_) {
    const LeaderEnd end = HowLeaderEnded(leader);
    control_->ChildEnded(end.killed, end.failed);
  }
  int status = 0;
  while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
  }
  SetRunningJob(0);
  if (process_fd >= 0) ::close(process_fd);
  for (const int signal_number : later) QueueSignal(signal_number);
  if (control_) control_->ChildReaped();
  return status;
}

// The end of the program ends its job: the signal to the job's whole group
// (SIGHUP to an interactive shell, which ignores SIGTERM and hangs up its
// own jobs on SIGHUP, as at a logout), and SIGCONT, so that a stopped one
// acts on it. A job the shell drop gave the terminal to is hung up too, as
// the kernel does on a real hang-up; never the operator's shell.
void PosixLauncher::EndJob(pid_t leader, int signal_number, bool interactive_shell) {
  ::kill(-leader, interactive_shell ? SIGHUP : signal_number);
  ::kill(-leader, SIGCONT);
  const pid_t foreground = control_ ? control_->ChildForegroundGroup() : -1;
  if (foreground > 0 && foreground != leader) {
    ::kill(-foreground, SIGHUP);
    ::kill(-foreground, SIGCONT);
  }
}

// A shell hangs up its jobs when it is hung up, but one that saw the
// terminal hang up first ends as at the end of its input, and leaves them
// running. What a login gives the shell, the program gives its jobs: every
// group of the session started since the shell (none of them can be the
// operator's or an earlier utility's) is hung up and continued once the
// shell has ended. A job that left the session is its own affair.
void PosixLauncher::HangUpShellsJobs(pid_t shell) {
  for (const pid_t group : GroupsStartedSince(shell)) {
    if (group == shell) continue;
    ::kill(-group, SIGHUP);
    ::kill(-group, SIGCONT);
  }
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
  JobSpawn spawn;
  spawn.program = request.program;
  spawn.argv.push_back(request.program);
  spawn.argv.insert(spawn.argv.end(), request.args.begin(), request.args.end());
  spawn.environment = request.environment;
  spawn.directory_fd = directory_fd;
  if (request.inherited) spawn.inherited = request.inherited->Descriptors();
  spawn.terminal_fd = control_ ? control_->TerminalForJob() : -1;

  LaunchResult result;
  // Interrupts are ignored from the hand-over on (the routing table's
  // child mode, with a terminal or without), so the child starts with the
  // terminal's signal keys.
  pid_t pid = 0;
  const int error = SpawnJob(spawn, pid);
  if (error == 0) {
    if (control_) control_->ChildStarted(pid);
    const int status = WaitForJob(pid, request.interactive_shell);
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
