// SPDX-License-Identifier: MIT
// What the process table tells of a group's pending signals, read from
// real processes of this test's own making.
#include "platform/posix/process_table.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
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

// A child that does what `act` does with the terminal `tty` (open in the
// test), until it is killed; its end is seen in its wait status.
class TerminalChild {
 public:
  TerminalChild(int tty, const std::function<void(int tty)>& act) {
    pid_ = ::fork();
    if (pid_ == 0) {
      act(tty);
      ::_exit(0);
    }
  }
  ~TerminalChild() {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  pid_t pid() const { return pid_; }
  std::string Waits() const { return ReadWholeFile(("/proc/" + std::to_string(pid_) + "/wchan").c_str()); }
  // Whether it holds open the test's descriptor `fd` (its own copy of it).
  bool HoldsOpen(int fd) const {
    return ::access(("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
  }
  // Whether it holds once it is where `where` wants it.
  bool WaitUntilItWaits(const std::function<bool(const TerminalChild&)>& where) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!where(*this)) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      ::poll(nullptr, 0, 1);
    }
    return true;
  }
  // Whether it ended by `sig` within 30 s (one not signalled never does).
  bool EndedBy(int sig) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Reap(WNOHANG) && std::chrono::steady_clock::now() < give_up) ::poll(nullptr, 0, 1);
    return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig;
  }

 private:
  bool Reap(int options = 0) {
    if (!reaped_ && ::waitpid(pid_, &status_, options) == pid_) reaped_ = true;
    return reaped_;
  }
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

void ReadIt(int tty) {
  char byte = 0;
  (void)::read(tty, &byte, 1);
}
void KeepRunning(int /*tty*/) {
  volatile unsigned long spins = 0;
  for (;;) spins = spins + 1;
}
void KeepRunningWithoutIt(int tty) {
  ::close(tty);
  KeepRunning(tty);
}
void SleepElsewhere(int /*tty*/) {
  for (;;) ::pause();
}

// Of the threads of processes that hold a terminal, those signalled are
// those that are, or may be, in a read of it: blocked where a read waits
// for keys, waiting for another reader's hold on the read, or running (on
// their way back into a read a change of the settings woke). One asleep
// elsewhere, or running without the terminal open, is left alone.
TEST(ProcessTable, TheThreadsSignalledAreThoseThatMayReadTheTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int tty = ::open(::ptsname(master), O_RDONLY | O_NOCTTY);
  ASSERT_GE(tty, 0);
  struct stat device {};
  ASSERT_EQ(::fstat(tty, &device), 0);
  EXPECT_EQ(TerminalDeviceOf(tty), device.st_rdev);
  const auto is = [](const char* name) { return [name](const TerminalChild& c) { return c.Waits() == name; }; };
  const auto asleep = [](const TerminalChild& c) { return !c.Waits().empty() && c.Waits() != "0"; };
  const auto closed_it = [tty](const TerminalChild& c) { return c.Waits() == "0" && !c.HoldsOpen(tty); };
  struct Case {
    const char* what;
    void (*act)(int tty);
    std::function<bool(const TerminalChild&)> where;
    bool signalled;
  };
  // In this order: the second reader waits for the first one's hold.
  const Case cases[] = {
      {"blocked in a read of the terminal", ReadIt, is("wait_woken"), true},
      {"waiting for another reader's hold on the read", ReadIt, is("n_tty_read"), true},
      {"running with the terminal open", KeepRunning, is("0"), true},
      {"running without the terminal open", KeepRunningWithoutIt, closed_it, false},
      {"asleep elsewhere with the terminal open", SleepElsewhere, asleep, false},
  };
  std::vector<std::unique_ptr<TerminalChild>> children;
  for (const Case& c : cases) {
    children.push_back(std::make_unique<TerminalChild>(tty, c.act));
    ASSERT_TRUE(children.back()->WaitUntilItWaits(c.where)) << c.what << ": " << children.back()->Waits();
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(SignalThreadsThatMayRead(children[i]->pid(), SIGUSR1, TerminalDeviceOf(tty)), cases[i].signalled)
        << cases[i].what;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (cases[i].signalled) {
      EXPECT_TRUE(children[i]->EndedBy(SIGUSR1)) << cases[i].what;
    }
  }
  ::close(tty);
  ::close(master);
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
