// SPDX-License-Identifier: MIT
#include "platform/posix/job_spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.hpp"

// glibc 2.35 gives posix_spawn the terminal's foreground as a file action;
// elsewhere the job is made with fork and exec.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
#define KX_SPAWN_SETS_FOREGROUND 1
#else
#define KX_SPAWN_SETS_FOREGROUND 0
#endif

namespace kx::platform {

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// The signals set back to their defaults in the child: those the routing
// table handles or ignores (an ignored one would survive the exec), and,
// as a job-control shell does for its jobs, SIGTTOU and SIGTTIN: the
// program may have been started with them ignored (tmux starts a window's
// command so), and what a job leaves behind that reads the terminal must
// stop or fail on the take-back's SIGTTIN, not go on reading the menu's keys.
sigset_t SignalsToDefault() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : RoutedSignals()) sigaddset(&set, s);
  sigaddset(&set, SIGTTOU);
  sigaddset(&set, SIGTTIN);
  return set;
}

#if KX_SPAWN_SETS_FOREGROUND

int Spawn(const JobSpawn& spawn, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // glibc makes the group before the file actions, and the child runs them
  // with every signal blocked: its tcsetpgrp from a background group takes
  // no SIGTTOU.
  if (spawn.terminal_fd >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, spawn.terminal_fd);
  if (spawn.directory_fd >= 0) posix_spawn_file_actions_addfchdir_np(&actions, spawn.directory_fd);
  for (const auto& [fd, number] : spawn.inherited) posix_spawn_file_actions_adddup2(&actions, fd, number);
  const sigset_t to_default = SignalsToDefault();
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &to_default);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const std::vector<char*> argv = Pointers(spawn.argv);
  const std::vector<char*> envp = Pointers(spawn.environment);
  const int error = ::posix_spawn(&pid, spawn.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

#else

// fork and exec; the exec's failure comes back through a pipe closed on
// exec. Everything the child calls between them is async-signal-safe.
int Spawn(const JobSpawn& spawn, pid_t& pid) {
  const std::vector<char*> argv = Pointers(spawn.argv);
  const std::vector<char*> envp = Pointers(spawn.environment);
  const sigset_t to_default = SignalsToDefault();
  int report[2];
  if (::pipe(report) != 0) return errno;
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // Signals are blocked here: a tcsetpgrp from a background group takes no SIGTTOU.
    if (spawn.terminal_fd >= 0) ::tcsetpgrp(spawn.terminal_fd, ::getpgrp());
    struct sigaction at_default {};
    at_default.sa_handler = SIG_DFL;
    sigemptyset(&at_default.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
      if (sigismember(&to_default, s) == 1) ::sigaction(s, &at_default, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    for (const auto& [fd, number] : spawn.inherited) {
      if (error == 0 && ::dup2(fd, number) < 0) error = errno;
    }
    if (error == 0 && spawn.directory_fd >= 0 && ::fchdir(spawn.directory_fd) != 0) error = errno;
    if (error == 0) {
      ::execve(spawn.program.c_str(), argv.data(), envp.data());
      error = errno;
    }
    const ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  const int fork_error = pid < 0 ? errno : 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(report[1]);
  int error = fork_error;
  if (pid > 0) {
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof error)) {
      error = 0;  // closed by the exec: the program runs
    } else {
      ::waitpid(pid, nullptr, 0);
    }
  }
  ::close(report[0]);
  return error;
}

#endif

}  // namespace

int SpawnJob(const JobSpawn& spawn, pid_t& pid) {
  const int error = Spawn(spawn, pid);
  // The parent makes the group too, as a shell does: whichever of the two
  // runs first, the group exists before either goes on (EACCES once the
  // child has run its exec, when the child made it already).
  if (error == 0) ::setpgid(pid, pid);
  return error;
}

}  // namespace kx::platform
