// SPDX-License-Identifier: MIT
// Job control across the program: Ctrl+Z in a utility, a shell drop or the
// program itself stops the whole job and fg continues it as it was; a
// stopped job killed or stopped from outside; an end of the program while a
// job holds the terminal ends that job; and what a utility leaves running
// cannot take the menu's keys. The stand-in job-control shell is in
// run_as_job.hpp.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "e2e/e2e_common.hpp"
#include "e2e/run_as_job.hpp"

namespace kx::e2e {
namespace {

using test::keys::kCtrlZ;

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

// Whether the process's group is the terminal's foreground group.
bool HoldsTheTerminal(pid_t pid) {
  return ProcStatNumber(pid, 5) == ProcStatNumber(pid, 8) && ProcStatNumber(pid, 5) > 0;
}

TEST(JobControl, CtrlZInAUtilityStopsTheJobAndFgContinuesIt) {
  // The utility turns echo off and checks, after the stop, that it is still off.
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/sh\nstty -echo\nsleep 1\nif stty -a | grep -q -- '-echo '; then r=kept; else r=lost; fi\n"
                  "stty echo\necho $r > '" +
                      bbs.marker + "'\n");
  PtySession pty;
  pty.SetChildSetup(RunAsJob);
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_FALSE(WaitForProcess(pty, "sleep 1").empty()) << "the utility never ran\n" << pty.ScreenText();
  pty.Type(kCtrlZ);
  ASSERT_TRUE(pty.WaitForText("[job stopped, line mode]")) << pty.ScreenText();
  EXPECT_TRUE(pty.TermiosUnchanged()) << "the operator's settings while the job is stopped";
  ASSERT_TRUE(pty.WaitForText("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker));
  EXPECT_EQ(ReadFile(bbs.marker), "kept\n");
  ExitFromMenuAfterOneStop(pty);
}

// The utility is no shell script: a stop that lands while a shell is inside
// a vfork (dash runs `sleep` so) stops the vfork's child before its exec
// and leaves the shell waiting for it, never stopped itself, under any job
// control; a Ctrl+Z typed in the same burst as the selection can land there.
TEST(JobControl, ACtrlZTypedRightAfterTheSelectionStopsTheUtilitysJob) {
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/usr/bin/python3\nimport time\ntime.sleep(1)\nopen('" + bbs.marker +
                                                  "', 'w').write('went-on\\n')\n");
  PtySession pty;
  pty.SetChildSetup(RunAsJob);
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type(std::string("5\r") + kCtrlZ);  // one burst
  ASSERT_TRUE(pty.WaitForText("[job stopped, line mode]")) << "the stop never reached the utility\n"
                                                           << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  ExitFromMenuAfterOneStop(pty);
}

TEST(JobControl, CtrlZUnderAShellWrapperStopsTheWholeJobAndFgContinuesIt) {
  BbsTree bbs;
  // A stand-in script whose own child (the grandchild) does the waiting.
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nsleep 1.5\necho went-on > '" + bbs.marker + "'\n");
  PtySession pty;
  pty.SetChildSetup(RunAsJob);
  pty.SetWrapper({"/bin/sh", "-c", "\"$0\" \"$@\"; echo wrapper-done"});
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  const pid_t wrapper = OnlyChildOf(pty, pty.pid());
  ASSERT_GT(wrapper, 0);
  const std::vector<pid_t> programs = ChildrenOf(wrapper);
  ASSERT_EQ(programs.size(), 1u);
  const pid_t program = programs[0];
  pty.Type("5\r");
  const std::vector<pid_t> sleeping = WaitForProcess(pty, "sleep 1.5");
  ASSERT_EQ(sleeping.size(), 1u) << pty.ScreenText();
  pty.Type(kCtrlZ);
  ASSERT_TRUE(pty.WaitForText("[job stopped, line mode]")) << pty.ScreenText();
  // While the operator's shell has the terminal, nothing of the job runs.
  EXPECT_TRUE(WaitForState(pty, program, 'T')) << "the program goes on in the background: " << StateOf(program);
  EXPECT_TRUE(WaitForState(pty, sleeping[0], 'T')) << "the grandchild: " << StateOf(sleeping[0]);
  ASSERT_TRUE(pty.WaitForText("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  ExitFromMenuAfterOneStop(pty);
  EXPECT_NE(pty.output().find("wrapper-done"), std::string::npos);
}

TEST(JobControl, ASuspendedShellDropStopsTheJobAndFgGivesTheShellItsTerminalBack) {
  BbsTree bbs;
  std::ofstream(bbs.home + "/.bashrc") << "PS1='rc$ '\n";
  auto env = bbs.Environment();
  SetValue(env, "SHELL", "/bin/bash");
  PtySession pty;
  pty.SetChildSetup(RunAsJob);
  pty.Start(env);
  GoToMenu(pty);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("rc$")) << pty.ScreenText();
  pty.Type("suspend -f\r");  // the shell, in a group of its own, stops itself
  ASSERT_TRUE(pty.WaitForText("[job stopped, line mode]")) << pty.ScreenText();
  EXPECT_TRUE(pty.TermiosUnchanged());
  ASSERT_TRUE(pty.WaitForText("[job continued]")) << pty.ScreenText();
  pty.Settle(200);
  pty.Type("echo back > '" + bbs.marker + "'\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << "the shell has the terminal again\n" << pty.ScreenText();
  pty.Type("EXIT\r");
  ExitFromMenuAfterOneStop(pty);
}

// WCFILE runs a reader in a group of its own and gives it the terminal,
// and passes the reader's stop up by stopping itself, as sudo does;
// continued, it gives the terminal to the reader again (a call that stops
// on SIGTTOU unless its own group holds the terminal) and continues it. The
// reader writes its pid, then the line it reads to the marker.
struct StopPassingBbs : BbsTree {
  StopPassingBbs() {
    WriteExecutable(
        drive + "/WC30/WCFILE",
        "#!/usr/bin/python3\n"
        "import os, signal\n"
        "pid = os.fork()\n"
        "if pid == 0:\n"
        "    os.setpgid(0, 0)\n"
        "    signal.signal(signal.SIGTTOU, signal.SIG_IGN)\n"
        "    os.tcsetpgrp(0, os.getpid())\n"
        "    signal.signal(signal.SIGTTOU, signal.SIG_DFL)\n"
        "    os.execv('/bin/sh', ['sh', '-c', 'echo $$ > \"$0\"; read line; echo \"got $line\" > \"$1\"', '" +
            reader_pid + "', '" + marker +
            "'])\n"
            "try:\n"
            "    os.setpgid(pid, pid)\n"
            "except OSError:\n"
            "    pass\n"
            "while True:\n"
            "    _, status = os.waitpid(pid, os.WUNTRACED)\n"
            "    if not os.WIFSTOPPED(status):\n"
            "        break\n"
            "    open('" +
            stop_seen +
            "', 'a').write('stopped\\n')\n"
            "    os.kill(os.getpid(), signal.SIGTSTP)\n"
            "    os.tcsetpgrp(0, pid)\n"
            "    os.killpg(pid, signal.SIGCONT)\n");
  }
  // Waits, reading the terminal, until the reader runs and holds the terminal.
  bool WaitForTheReader(PtySession& pty) const {
    return pty.WaitUntil([&] { return PidIn(reader_pid) > 0 && HoldsTheTerminal(PidIn(reader_pid)); });
  }
  std::string reader_pid = tmp.path() + "/reader-pid";
  std::string stop_seen = tmp.path() + "/stop-seen";  // a line for each stop of the reader
};

// A utility that passes its reader's stop up (StopPassingBbs), under a
// job-control shell: one fg must do for one Ctrl+Z, as under a shell.
TEST(JobControl, AUtilityThatPassesAStopUpRunsOnAfterOneFg) {
  const StopPassingBbs bbs;
  PtySession pty;
  pty.SetChildSetup(RunAsJob);
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(bbs.WaitForTheReader(pty)) << "the reader never held the terminal\n" << pty.ScreenText();
  pty.Type(kCtrlZ);
  ASSERT_TRUE(pty.WaitForText("[job stopped")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitUntil([&] { return HoldsTheTerminal(PidIn(bbs.reader_pid)); }))
      << "after fg the reader never had the terminal again\n"
      << pty.output().substr(pty.output().rfind("[job"));
  pty.Type("hello\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  EXPECT_EQ(ReadFile(bbs.marker), "got hello\n");
  ExitFromMenuAfterOneStop(pty);
}

// The utility's own group is not orphaned (the program is its parent), so
// the kernel stops it by any stop signal; nobody above the program would
// continue it.
TEST(JobControl, AChildThatStopsWithoutJobControlIsContinuedAtOnce) {
  for (const char* stop : {"STOP", "TSTP", "TTIN", "TTOU"}) {
    BbsTree bbs;
    WriteExecutable(bbs.drive + "/WC30/WCFILE",
                    std::string("#!/bin/sh\nkill -") + stop + " $$\necho went-on > '" + bbs.marker + "'\n");
    PtySession pty;  // the program leads its session: its group is orphaned
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    pty.Type("5\r");
    ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << stop << "\n" << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << stop << "\n" << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
}

// The same utility with nobody above the program to type fg: the program
// leads its session and continues the job at once; the reader must get the
// line typed next.
TEST(JobControl, AUtilityThatPassesAStopUpRunsOnWithoutJobControl) {
  const StopPassingBbs bbs;
  PtySession pty;  // the program leads its session: no job-control shell above it
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(bbs.WaitForTheReader(pty)) << "the reader never held the terminal\n" << pty.ScreenText();
  const pid_t reader = PidIn(bbs.reader_pid);
  pty.Type(kCtrlZ);
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.stop_seen)) << "the utility never saw its reader stop\n" << pty.ScreenText();
  EXPECT_TRUE(pty.WaitUntil([&] { return StateOf(reader) != 'T' && HoldsTheTerminal(reader); }))
      << "the reader was never continued with the terminal: " << StateOf(reader);
  pty.Type("hello\r");
  EXPECT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  EXPECT_EQ(ReadFile(bbs.marker), "got hello\n");
  if (ReadFile(bbs.marker) == "got hello\n") {
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
  KillIfLeft(pty, reader);
}

TEST(JobControl, KillPercentOneEndsAStoppedJob) {
  struct Case {
    const char* name;
    bool in_a_utility;  // Ctrl+Z in a utility; else a signal at the menu
    int stop_signal;
  };
  const Case cases[] = {
      {"Ctrl+Z in a utility", true, 0},
      {"SIGTSTP at the menu", false, SIGTSTP},
      {"SIGSTOP at the menu", false, SIGSTOP},
  };
  for (const Case& c : cases) {
    BbsTree bbs("#!/bin/sh\nsleep 30\n");
    PtySession pty;
    pty.SetChildSetup([] { RunAsJobThat(OnStop::KillThenContinue); });
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    const pid_t program = OnlyChildOf(pty, pty.pid());
    ASSERT_GT(program, 0) << c.name;
    pty.Settle();
    if (c.in_a_utility) {
      pty.Type("5\r");
      ASSERT_FALSE(WaitForProcess(pty, "sleep 30").empty()) << c.name << ": the utility never ran\n"
                                                            << pty.ScreenText();
      pty.Type(kCtrlZ);
    } else {
      ::kill(program, c.stop_signal);
    }
    ASSERT_TRUE(pty.WaitForText("[job stopped, killed]")) << c.name << "\n" << pty.ScreenText();
    const auto status = pty.WaitExit(8000);
    EXPECT_TRUE(ExitedWith(status, 128 + SIGTERM)) << c.name << ": " << status.value_or(-1);
    EXPECT_EQ(Count(pty.output(), "[job stopped again]"), 0u) << c.name;
  }
}

TEST(JobControl, AfterAnOutsideStopAndFgTheMenuReadsKeysInRawMode) {
  BbsTree bbs;
  PtySession pty;
  pty.SetChildSetup([] { RunAsJobThat(OnStop::FgInLineMode); });
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Settle();
  const pid_t program = OnlyChildOf(pty, pty.pid());
  ASSERT_GT(program, 0);
  ::kill(program, SIGSTOP);
  // The menu is repainted as soon as the job goes on, maybe over the line.
  ASSERT_TRUE(pty.WaitForOutput("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle(300);
  pty.Type("11\r");
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << pty.ScreenText();
  pty.Settle();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

TEST(JobControl, AnEndSignalWhileAShellDropsJobHoldsTheTerminalEndsTheProgram) {
  for (const char* shell : {"/bin/dash", "/bin/bash"}) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
      const std::string name = std::string(shell) + " " + std::to_string(signal_number);
      BbsTree bbs;
      std::ofstream(bbs.home + "/.bashrc") << "PS1='shell$ '\n";
      const auto env = bbs.ShellDropEnvironment(shell);
      PtySession pty;
      pty.SetChildSetup(RunAsJob);  // the operator's interactive shell
      pty.Start(env);
      GoToMenu(pty);
      const pid_t program = OnlyChildOf(pty, pty.pid());
      ASSERT_GT(program, 0) << name;
      pty.Type("10\r");
      ASSERT_TRUE(pty.WaitForText("shell$")) << name << "\n" << pty.ScreenText();
      pty.Type("sleep 1234.5\r");
      const std::vector<pid_t> sleeping = WaitForProcess(pty, "sleep 1234.5");
      ASSERT_EQ(sleeping.size(), 1u) << name << "\n" << pty.ScreenText();
      // The shell, interactive and with job control, gave its job the terminal.
      ASSERT_TRUE(HoldsTheTerminal(sleeping[0])) << name;
      ASSERT_NE(ProcStatNumber(sleeping[0], 5), ProcStatNumber(program, 5)) << name;
      ::kill(program, signal_number);
      const auto status = pty.WaitExit(8000);
      EXPECT_TRUE(ExitedWith(status, 128 + signal_number)) << name << ": " << status.value_or(-1);
      EXPECT_EQ(Count(pty.output(), "[job stopped"), 0u) << name << ": the program stopped instead of ending";
      EXPECT_TRUE(WaitUntilNoneRuns(pty, "sleep 1234.5").empty()) << name;
      EXPECT_TRUE(pty.TermiosUnchanged()) << name;
    }
  }
}

// An end of the program while a utility runs ends the utility's whole job:
// the shell, the command it waits for, and a descendant that ignores
// SIGHUP and SIGTERM. The program runs under a shell that stays after it,
// as an operator's does: nothing is hung up by the session's end.
TEST(JobControl, AnEndWhileAUtilityRunsEndsItsWholeJob) {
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

TEST(JobControl, SigtermLeavesNoJobOfTheShellDropBehind) {
  BbsTree bbs;
  const auto env = bbs.ShellDropEnvironment();
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  pty.Type("sleep 1234.5\r");
  const std::vector<pid_t> sleeping = WaitForProcess(pty, "sleep 1234.5");
  ASSERT_FALSE(sleeping.empty()) << pty.ScreenText();
  pty.Signal(SIGTERM);
  EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGTERM));
  EXPECT_TRUE(WaitUntilNoneRuns(pty, "sleep 1234.5").empty()) << "the shell's job is left running";
  EXPECT_TRUE(pty.TermiosUnchanged());
}

// The link drops (the terminal hangs up) while the shell drop's bash has a
// background job running: the shell is hung up as at a logout and given
// the time to hang up its own jobs, so the job ends as under a plain login.
TEST(JobControl, AHangUpDuringTheShellDropEndsTheShellsBackgroundJobs) {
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

// A utility starts `( exec cat </dev/tty >FILE ) &` and exits: the cat is
// left in the utility's group, outside the terminal's foreground, and the
// menu reads the keys typed next.
TEST(JobControl, WhatAUtilityLeavesRunningCannotTakeTheMenusKeys) {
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

}  // namespace
}  // namespace kx::e2e
