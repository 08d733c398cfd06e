// SPDX-License-Identifier: MIT
// What the process table tells of a group's pending signals, read from
// real processes of this test's own making.
#include "platform/posix/process_table.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/posix/whole_file.hpp"

namespace kx::platform {
namespace {

// A child in a process group of its own that blocks SIGUSR1 and waits to
// be killed, so a SIGUSR1 sent to its group stays pending.
class BlockingChild {
 public:
  BlockingChild() {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR1);
      ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
      (void)::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::setpgid(pid_, pid_);  // either side may set it first
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~BlockingChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Waits for the child to show stopped in the process table.
void AwaitStopped(pid_t pid) {
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT), 0);
}

// A signal about to be taken is one pending, for the thread or its whole
// process, and not blocked: a blocked one would never wake a read.
TEST(ProcessTable, ASignalAwaitsTakingWhenPendingAndNotBlocked) {
  // SIGTTIN is 21: bit 20, 0x100000.
  struct Case {
    const char* what;
    const char* status;
    bool awaits;
  };
  const Case cases[] = {
      {"nothing pending",
       "Name:\tcat\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\nSigBlk:\t0000000000000000\n", false},
      {"sent to the process group",
       "Name:\tcat\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000100000\nSigBlk:\t0000000000000000\n", true},
      {"sent to the thread",
       "Name:\tcat\nSigPnd:\t0000000000100000\nShdPnd:\t0000000000000000\nSigBlk:\t0000000000000000\n", true},
      {"pending but blocked",
       "Name:\tcat\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000100000\nSigBlk:\t0000000000100000\n", false},
      {"another signal pending",
       "Name:\tcat\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000080000\nSigBlk:\t0000000000000000\n", false},
      {"no mask fields", "Name:\tcat\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SignalAwaitsTaking(c.status, SIGTTIN), c.awaits) << c.what;
}

// Over real processes: a member that blocks the signal, or is stopped, is
// not waited for; a group without members has nothing to wait for.
TEST(ProcessTable, AGroupWhoseMembersCannotTakeASignalHasNothingToWaitFor) {
  BlockingChild child;
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "nothing sent yet";
  ASSERT_EQ(::kill(-child.pid(), SIGUSR1), 0);
  const std::string status = ReadWholeFile(("/proc/" + std::to_string(child.pid()) + "/status").c_str());
  ASSERT_NE(status.find("SigBlk:"), std::string::npos) << status;
  EXPECT_FALSE(SignalAwaitsTaking(status, SIGUSR1)) << "blocked by its member: " << status;
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "sent to the group, blocked by its member";
  EXPECT_FALSE(GroupHasSignalPending(0x7ffffff0, SIGUSR1)) << "a group without members";
  ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
  AwaitStopped(child.pid());
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "a stopped member takes nothing until continued";
}

// What a job left is told from the operator's jobs: in a session of its
// own, a job's leader leaves a process behind and ends (not yet reaped), and
// a job started after it from the session's shell stands for one the
// operator started meanwhile. Only the leftover, whose group no shell
// holds, is named.
TEST(ProcessTable, OnlyWhatAJobLeftInAGroupNoShellHoldsIsItsLeftover) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::setsid();  // the shell of a session of this test's own
    int left[2];
    if (::pipe(left) != 0) ::_exit(2);
    const pid_t leader = ::fork();
    if (leader == 0) {
      ::setpgid(0, 0);
      const pid_t leftover = ::fork();
      if (leftover == 0) {
        for (;;) ::pause();
      }
      (void)::write(left[1], &leftover, sizeof leftover);
      ::_exit(0);  // the leftover's parent is now outside the session
    }
    pid_t leftover = -1;
    if (::read(left[0], &leftover, sizeof leftover) != sizeof leftover) ::_exit(2);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT);  // ended, kept unreaped
    const pid_t operators_job = ::fork();
    if (operators_job == 0) {
      ::setpgid(0, 0);
      for (;;) ::pause();
    }
    ::setpgid(operators_job, operators_job);
    // The leftover's parent changes only once the leader has gone.
    while (ParentOf(leftover) == leader) ::poll(nullptr, 0, 1);
    const std::vector<pid_t> found = OrphanedLeftoversSince(StartTimeOf(leader).value_or(0), {});
    // Started while the program was stopped, it would be the operator's.
    const unsigned long long leftover_started = StartTimeOf(leftover).value_or(0);
    const std::vector<pid_t> while_stopped =
        OrphanedLeftoversSince(StartTimeOf(leader).value_or(0), {}, {{leftover_started, leftover_started}});
    const pid_t named[4] = {static_cast<pid_t>(found.size()), found.empty() ? -1 : found[0], leftover,
                            static_cast<pid_t>(while_stopped.size())};
    (void)::write(report[1], named, sizeof named);
    ::kill(leftover, SIGKILL);
    ::kill(operators_job, SIGKILL);
    ::_exit(0);
  }
  pid_t named[4] = {};
  ASSERT_EQ(::read(report[0], named, sizeof named), static_cast<ssize_t>(sizeof named));
  ::waitpid(shell, nullptr, 0);
  ::close(report[0]);
  ::close(report[1]);
  EXPECT_EQ(named[0], 1) << "the leftover alone";
  EXPECT_EQ(named[1], named[2]) << "the leftover alone";
  EXPECT_EQ(named[3], 0) << "started while the program was stopped: the operator's";
}

}  // namespace
}  // namespace kx::platform
