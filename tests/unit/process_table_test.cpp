// SPDX-License-Identifier: MIT
// What the process table tells of a group's pending signals, read from
// real processes of this test's own making.
#include "platform/posix/process_table.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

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

}  // namespace
}  // namespace kx::platform
