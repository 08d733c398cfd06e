// SPDX-License-Identifier: MIT
// Each utility is a job of its own: what it leaves behind cannot take the
// menu's keys, and an end of the program ends the whole job.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// The pid a utility wrote to `path`, -1 until it has.
pid_t PidIn(const std::string& path) {
  const std::string text = ReadFile(path);
  return text.empty() || text.back() != '\n' ? -1 : static_cast<pid_t>(std::stol(text));
}

// Waits, reading the terminal, until the process is gone from the session.
bool WaitUntilGone(PtySession& pty, pid_t pid, int timeout_ms = 10000) {
  return pty.WaitUntil([&] { return !LivesInSession(pty, pid); }, timeout_ms);
}

void KillIfLeft(PtySession& pty, pid_t pid) {
  if (LivesInSession(pty, pid)) ::kill(pid, SIGKILL);
}

// A utility starts `( exec cat </dev/tty >FILE ) &` and exits: the cat is
// left in the utility's group, outside the terminal's foreground, and the
// menu reads the keys typed next.
TEST(Jobs, WhatAUtilityLeavesRunningCannotTakeTheMenusKeys) {
  BbsTree bbs;
  const std::string taken = bbs.tmp.path() + "/taken";
  const std::string pid_file = bbs.tmp.path() + "/leftover";
  // The utility ends only once the leftover runs cat, so that the cat is
  // there to read when the menu's keys come.
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/sh\n( exec cat </dev/tty >'" + taken + "' ) &\necho $! > '" + pid_file +
                      "'\n"
                      "until grep -q '^cat' /proc/$!/cmdline 2>/dev/null; do sleep 0.01; done\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return PidIn(pid_file) > 0; })) << pty.ScreenText();
  const pid_t leftover = PidIn(pid_file);
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << pty.ScreenText();
  pty.Settle();
  // Selection 0 and a key at the exit screen: the menu must answer.
  ExitFromMenu(pty);
  EXPECT_EQ(ReadFile(taken), "") << "the keys went to the leftover cat";
  KillIfLeft(pty, leftover);
}

// An end of the program while a utility runs ends the utility's whole job:
// the shell, the command it waits for, and a descendant that ignores
// SIGHUP and SIGTERM. The program runs under a shell that stays after it,
// as an operator's does: nothing is hung up by the session's end.
TEST(Jobs, AnEndWhileAUtilityRunsEndsItsWholeJob) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGSEGV}) {
    const std::string name = std::to_string(signal_number);
    BbsTree bbs;
    const std::string pid_file = bbs.tmp.path() + "/stubborn";
    WriteExecutable(bbs.drive + "/WC30/WCFILE",
                    "#!/bin/sh\n( trap '' HUP TERM; exec sleep 3000 ) &\necho $! > '" + pid_file + "'\nsleep 30\n");
    PtySession pty;
    pty.SetWrapper({"/bin/sh", "-c", "\"$0\" \"$@\"; echo \"[program ended $?]\"; exec sleep 600"});
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    const pid_t program = OnlyChildOf(pty, pty.pid());
    ASSERT_GT(program, 0);
    pty.Type("5\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return PidIn(pid_file) > 0; })) << name << "\n" << pty.ScreenText();
    const pid_t stubborn = PidIn(pid_file);
    // The utility's shell is the program's child; `sleep 30` is the shell's.
    std::vector<pid_t> sleeping;
    ASSERT_TRUE(pty.WaitUntil([&] {
      const std::vector<pid_t> utility = ChildrenOf(program);
      if (utility.size() != 1) return false;
      sleeping.clear();
      for (const pid_t child : ChildrenOf(utility[0])) {
        if (ReadFile("/proc/" + std::to_string(child) + "/cmdline") == std::string("sleep\0"
                                                                                   "30\0",
                                                                                   9)) {
          sleeping.push_back(child);
        }
      }
      return sleeping.size() == 1;
    })) << name;
    ::kill(program, signal_number);
    // The shell reports the program's death by the signal.
    EXPECT_TRUE(pty.WaitForOutput("[program ended " + std::to_string(128 + signal_number) + "]")) << name;
    EXPECT_TRUE(WaitUntilGone(pty, sleeping[0])) << name << ": the utility's `sleep 30` was left running";
    EXPECT_TRUE(WaitUntilGone(pty, stubborn)) << name << ": the descendant that ignores SIGHUP and SIGTERM was left";
    EXPECT_TRUE(pty.TermiosUnchanged()) << name;
    KillIfLeft(pty, sleeping[0]);
    KillIfLeft(pty, stubborn);
  }
}

// The link drops (the terminal hangs up) while the shell drop's bash has a
// background job running: the shell is hung up as at a logout and given
// the time to hang up its own jobs, so the job ends as under a plain login.
TEST(Jobs, AHangUpDuringTheShellDropEndsTheShellsBackgroundJobs) {
  BbsTree bbs;
  std::ofstream(bbs.home + "/.bashrc") << "PS1='shell$ '\n";
  auto env = bbs.Environment();
  SetValue(env, "SHELL", "/bin/bash");
  const std::string pid_file = bbs.tmp.path() + "/writer";
  const std::string written = bbs.tmp.path() + "/written";
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  pty.Type("sh -c 'while :; do echo x >> \"$0\"; sleep 0.1; done' '" + written + "' & echo $! > '" + pid_file + "'\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return PidIn(pid_file) > 0; })) << pty.ScreenText();
  const pid_t writer = PidIn(pid_file);
  ASSERT_TRUE(pty.WaitUntil([&] { return !ReadFile(written).empty(); }));
  pty.CloseMaster();
  EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGHUP));
  EXPECT_TRUE(WaitUntilGone(pty, writer)) << "the shell's background job outlived the hang-up";
  KillIfLeft(pty, writer);
}

}  // namespace
}  // namespace kx::e2e
