// SPDX-License-Identifier: MIT
// The POSIX session's own steps over a fake of its system calls: who gets
// the terminal and when, the settings it applies, the signals to the
// child's group, the reset once for each child, and the end.
#include "platform/posix/terminal_control.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/posix/signals.hpp"

namespace kx::platform {
namespace {

constexpr pid_t kOwnGroup = 100;
constexpr pid_t kOperatorShell = 50;
constexpr pid_t kChild = 200;
constexpr unsigned long long kChildStarted = 4242;  // clock ticks
// Further out: the program runs in another's shell drop, started from this
// login shell.
constexpr pid_t kLoginShell = 20;

// A terminal and process groups in memory; each call that changes
// something is logged.
class FakeCalls : public TerminalCalls {
 public:
  FakeCalls() {
    settings.c_lflag = ICANON | ECHO | ISIG;
    settings.c_iflag = ICRNL;
  }
  std::optional<termios> Settings() override { return settings; }
  void Apply(const termios& s) override {
    settings = s;
    log.push_back((s.c_lflag & ICANON) ? "apply line mode" : "apply raw");
  }
  pid_t Foreground() override { return foreground; }
  void GiveForeground(pid_t group) override {
    foreground = group;
    log.push_back("foreground " + std::to_string(group));
  }
  pid_t OwnGroup() override { return kOwnGroup; }
  void SignalGroup(pid_t group, int sig) override {
    log.push_back("signal " + std::to_string(group) + " " + std::to_string(sig));
  }
  std::optional<unsigned long long> StartTime(pid_t) override { return kChildStarted; }
  bool ProcessesMadeSince(pid_t) override { return made_processes; }
  void WakeOrphanedLeftovers(unsigned long long leader_started) override { leftovers_woken.push_back(leader_started); }
  void AwaitSignalTaken(pid_t group, int sig) override {
    awaited.push_back({group, sig, log.empty() ? "" : log.back()});
  }
  void DiscardInput() override { log.push_back("discard input"); }
  int WaitingBytes() override { return 0; }
  void StopOwnGroup() override {
    log.push_back("stop");
    if (on_stop) on_stop();
  }
  std::vector<pid_t> OuterGroups() override { return outer_groups; }
  void DieBy(int signal_number) override { log.push_back("die " + std::to_string(signal_number)); }

  termios settings{};
  pid_t foreground = kOwnGroup;
  std::vector<pid_t> outer_groups = {kOperatorShell, kLoginShell};
  std::vector<std::string> log;
  struct Awaited {
    pid_t group;
    int sig;
    std::string after;  // the log's last entry when it was awaited
  };
  std::vector<Awaited> awaited;
  std::vector<unsigned long long> leftovers_woken;  // WakeOrphanedLeftovers's start times
  bool made_processes = true;                       // since the child started
  std::function<void()> on_stop;                    // what the operator's shell does meanwhile
};

class CountingConsole : public ConsoleSteps {
 public:
  void PaintLastFrame() override {}
  void HandBack() override {}
  void GiveBackReadAhead() override {}
  void TakeWaitingKeys() override {}
  void TypeAheadIntoChild() override { typed_in_with_foreground.push_back(calls->foreground); }
  void TakeBackTypeAhead() override {}
  void AskCursorPosition() override {}
  void AwaitCursorAnswers() override {}
  void SendReset() override { ++resets; }
  void ForgetScreen() override {}
  void Repaint() override {}
  FakeCalls* calls = nullptr;
  int resets = 0;
  std::vector<pid_t> typed_in_with_foreground;
};

struct Rig {
  Rig() {
    console.calls = &calls;
    session.SetConsoleSteps(&console);
    session.Start();
  }
  // A child started and seen to end, not yet reaped; the log from its end.
  void EndAChild() {
    session.HandOver();
    session.ChildStarted(kChild);
    calls.log.clear();
    session.ChildEnded(false, false);
  }
  // A child started and seen to its end, then the take-back.
  void RunAChild() {
    session.HandOver();
    session.ChildStarted(kChild);
    session.ChildEnded(false, false);
    session.ChildReaped();
    session.TakeBack();
  }
  FakeCalls calls;
  CountingConsole console;
  PosixTerminalControl session{-1, calls};
};

TEST(PosixTerminalControl, StartSavesTheOperatorsSettingsAndEntersRawMode) {
  Rig rig;
  EXPECT_EQ(rig.session.mode(), TerminalMode::Raw);
  EXPECT_FALSE(rig.calls.settings.c_lflag & (ICANON | ECHO | ISIG));
  rig.session.HandOver();
  EXPECT_TRUE(rig.calls.settings.c_lflag & ICANON) << "the operator's settings for the child";
  EXPECT_TRUE(rig.calls.settings.c_lflag & ISIG);
}

// Keys typed ahead go in only once the child's group has the terminal.
TEST(PosixTerminalControl, TheChildsGroupHoldsTheTerminalBeforeKeysAreTypedIn) {
  Rig rig;
  rig.session.HandOver();
  rig.session.ChildStarted(kChild);
  EXPECT_EQ(rig.calls.foreground, kChild);
  EXPECT_EQ(rig.console.typed_in_with_foreground, std::vector<pid_t>{kChild});
}

// After bg the operator's shell holds the terminal: it is given to nobody.
TEST(PosixTerminalControl, ATerminalTheProgramDoesNotHoldIsGivenToNobody) {
  Rig rig;
  rig.session.HandOver();
  rig.calls.foreground = kOperatorShell;
  rig.calls.log.clear();
  rig.session.ChildStarted(kChild);
  EXPECT_EQ(rig.calls.foreground, kOperatorShell);
  EXPECT_TRUE(rig.calls.log.empty()) << rig.calls.log.front();
}

// The end of the child is seen before it is reaped: the terminal comes back
// at once, and what the child left in its group is told to look again.
TEST(PosixTerminalControl, AChildsEndTakesTheTerminalBackAndWakesItsLeftovers) {
  Rig rig;
  rig.EndAChild();
  ASSERT_GE(rig.calls.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rig.calls.log.begin(), rig.calls.log.begin() + 3),
            (std::vector<std::string>{"foreground 100", "signal 200 " + std::to_string(SIGTTIN), "apply raw"}));
  EXPECT_EQ(rig.session.mode(), TerminalMode::Raw);
  rig.session.ChildReaped();
  rig.calls.log.clear();
  rig.session.TakeBack();  // told already: nothing more
  EXPECT_TRUE(rig.calls.log.empty());
}

// A leftover blocked in a read of the terminal is woken by SIGTTIN; on a
// busy machine it may run only after the terminal's answer to the cursor
// question, or a key typed at the next screen, has arrived, and would read
// that. The session waits until the wake-up is taken before it goes raw,
// whatever the next screen is. A child that made no process left nothing:
// the group's signal, and no look or wait.
TEST(PosixTerminalControl, ALeftoversWakeUpIsTakenBeforeTheTerminalGoesRaw) {
  struct Case {
    const char* what;
    bool made_processes;
  };
  const Case cases[] = {
      {"the child made processes", true},
      {"the child made no process", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.calls.made_processes = c.made_processes;
    rig.EndAChild();
    const std::string wake = "signal 200 " + std::to_string(SIGTTIN);
    EXPECT_NE(std::find(rig.calls.log.begin(), rig.calls.log.end(), wake), rig.calls.log.end());
    if (!c.made_processes) {
      EXPECT_TRUE(rig.calls.awaited.empty());
      EXPECT_TRUE(rig.calls.leftovers_woken.empty());
      continue;
    }
    ASSERT_EQ(rig.calls.awaited.size(), 1u);
    EXPECT_EQ(rig.calls.awaited[0].group, kChild);
    EXPECT_EQ(rig.calls.awaited[0].sig, SIGTTIN);
    EXPECT_EQ(rig.calls.awaited[0].after, wake) << "right after the wake-up";
    EXPECT_EQ(rig.calls.leftovers_woken, std::vector<unsigned long long>{kChildStarted})
        << "and what it left in groups of its own, before the next screen";
  }
}

// Under a job-control shell the program follows its stopped job: the
// terminal back, the operator's settings, its own stop; at fg the child's
// settings, the terminal and SIGCONT to the child's group.
TEST(PosixTerminalControl, AStoppedJobStopsTheProgramAndFgContinuesTheJob) {
  Rig rig;
  rig.session.HandOver();
  rig.session.ChildStarted(kChild);
  rig.calls.settings.c_lflag = 0;  // the child's own raw mode
  rig.calls.log.clear();
  rig.calls.on_stop = [&] { rig.calls.foreground = kOwnGroup; };  // fg
  rig.session.ChildStopped(kChild, SIGTSTP);
  EXPECT_EQ(rig.calls.log, (std::vector<std::string>{"foreground 100", "apply line mode", "stop", "apply raw",
                                                     "foreground 200", "signal 200 " + std::to_string(SIGCONT)}));
  EXPECT_EQ(rig.session.mode(), TerminalMode::Child);
}

// With no job-control shell above, nobody would continue the program: a
// stop of its job is continued at once, as fg does, with the terminal
// given to the job's own group first.
TEST(PosixTerminalControl, WithoutAJobControlShellAStoppedJobIsContinuedAtOnce) {
  FakeCalls calls;
  calls.outer_groups.clear();
  CountingConsole console;
  console.calls = &calls;
  PosixTerminalControl session(-1, calls);
  session.SetConsoleSteps(&console);
  session.Start();
  session.HandOver();
  session.ChildStarted(kChild);
  calls.log.clear();
  session.ChildStopped(kChild, SIGTSTP);
  EXPECT_EQ(calls.log,
            (std::vector<std::string>{"foreground 100", "foreground 200", "signal 200 " + std::to_string(SIGCONT)}));
}

// The reset once for each child: the take-back sends it, the end after it
// does not send it again; the end after a second child does.
TEST(PosixTerminalControl, TheResetGoesOnceForEachChild) {
  Rig rig;
  rig.RunAChild();
  EXPECT_EQ(rig.console.resets, 1);
  rig.session.Suspend();  // no child since: no reset
  EXPECT_EQ(rig.console.resets, 1);
}

// An end signal while the child runs: from the child's mode straight to
// the end, the terminal taken back first, what was typed for the child
// discarded, the operator's settings, then the death by the signal.
TEST(PosixTerminalControl, AnEndBySignalFromAChildsModeGoesStraightToTheEnd) {
  Rig rig;
  rig.session.HandOver();
  rig.session.ChildStarted(kChild);
  rig.calls.log.clear();
  rig.session.End(SIGTERM);
  EXPECT_EQ(rig.calls.log, (std::vector<std::string>{"foreground 100", "discard input", "apply line mode",
                                                     "die " + std::to_string(SIGTERM)}));
  EXPECT_EQ(rig.console.resets, 1);
  EXPECT_EQ(rig.session.mode(), TerminalMode::Operator);
}

TEST(PosixTerminalControl, AnOrderlyEndAfterATakeBackSendsNoSecondResetAndDoesNotDie) {
  Rig rig;
  rig.RunAChild();
  rig.calls.log.clear();
  rig.session.End(0);
  EXPECT_EQ(rig.calls.log, std::vector<std::string>{"apply line mode"});
  EXPECT_EQ(rig.console.resets, 1);
}

// Nothing is set, given or written while the operator's shell holds the
// terminal (the program continued in the background).
TEST(PosixTerminalControl, NothingTouchesTheTerminalTheOperatorsShellHolds) {
  Rig rig;
  rig.calls.foreground = kOperatorShell;
  rig.calls.log.clear();
  rig.session.End(0);
  EXPECT_TRUE(rig.calls.log.empty()) << rig.calls.log.front();
  EXPECT_FALSE(rig.session.MayUseTerminal());
}

// Started from another program's shell drop: when that program has ended,
// the login shell further out takes the terminal back. Neither an end at
// the prompt nor one from a child's mode sets, takes or writes anything
// then: the login shell would read its next line from a terminal left to
// a group that is gone.
TEST(PosixTerminalControl, NothingTouchesTheTerminalAShellFurtherOutHolds) {
  for (const bool during_child : {false, true}) {
    Rig rig;
    if (during_child) {
      rig.session.HandOver();
      rig.session.ChildStarted(kChild);
    }
    const int resets = rig.console.resets;
    rig.calls.foreground = kLoginShell;
    rig.calls.log.clear();
    rig.session.End(SIGHUP);
    EXPECT_EQ(rig.calls.log, std::vector<std::string>{"die " + std::to_string(SIGHUP)}) << during_child;
    EXPECT_EQ(rig.calls.foreground, kLoginShell) << during_child;
    EXPECT_EQ(rig.console.resets, resets) << during_child;
  }
}

// What each wait does with a signal, in each mode (no session: nothing is
// suspended or continued here).
TEST(ActOnSignal, WhatEachWaitDoesWithASignal) {
  using V = SignalVerdict;
  struct Row {
    TerminalMode mode;
    int signal_number;
    V at_a_prompt;
    V in_the_child_wait;
  };
  const Row rows[] = {
      {TerminalMode::Raw, SIGTERM, V::End, V::EndTheJob},
      {TerminalMode::Raw, SIGINT, V::BreakKey, V::BreakKey},
      {TerminalMode::Raw, SIGWINCH, V::WindowChanged, V::WindowChanged},
      {TerminalMode::Raw, SIGCHLD, V::None, V::None},
      {TerminalMode::Child, SIGTERM, V::None, V::EndTheJob},  // the prompt's side: not asked
      {TerminalMode::Child, SIGHUP, V::None, V::EndTheJob},
      {TerminalMode::Child, SIGWINCH, V::LeftForTheChildWait, V::KeepForLater},
      {TerminalMode::Child, SIGCHLD, V::LeftForTheChildWait, V::None},
      {TerminalMode::Child, SIGINT, V::None, V::None},
      {TerminalMode::StoppedWithChild, SIGTERM, V::None, V::EndTheJob},
  };
  for (const Row& row : rows) {
    const std::string line = std::string(ModeName(row.mode)) + " " + std::to_string(row.signal_number);
    // An end signal a prompt leaves for the child's wait would stay queued
    // for the rest of this process: only the child's wait is asked.
    const bool end_left_for_the_child =
        (row.signal_number == SIGTERM || row.signal_number == SIGHUP) && row.mode != TerminalMode::Raw;
    if (!end_left_for_the_child) {
      EXPECT_EQ(ActOnSignal(row.signal_number, Waiter::Prompt, nullptr, row.mode), row.at_a_prompt) << line;
      // What a prompt left for the child's wait is queued again for it.
      if (row.at_a_prompt == V::LeftForTheChildWait) {
        EXPECT_EQ(TakeQueuedSignal(), row.signal_number) << line;
      }
    }
    EXPECT_EQ(ActOnSignal(row.signal_number, Waiter::Child, nullptr, row.mode), row.in_the_child_wait) << line;
  }
}

}  // namespace
}  // namespace kx::platform
