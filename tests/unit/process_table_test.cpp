// SPDX-License-Identifier: MIT
// What the process table tells of a group's pending signals, read from
// real processes of this test's own making.
#include "platform/posix/process_table.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

TEST(ProcessTable, AGroupsPendingSignalIsSeenUntilItIsTakenOrTheGroupIsStopped) {
  BlockingChild child;
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "nothing sent yet";
  ASSERT_EQ(::kill(-child.pid(), SIGUSR1), 0);
  EXPECT_TRUE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "sent to the group, blocked by its member";
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR2)) << "another signal";
  EXPECT_FALSE(GroupHasSignalPending(0x7ffffff0, SIGUSR1)) << "a group without members";
  ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
  AwaitStopped(child.pid());
  EXPECT_FALSE(GroupHasSignalPending(child.pid(), SIGUSR1)) << "a stopped member takes nothing until continued";
}

}  // namespace
}  // namespace kx::platform
