// SPDX-License-Identifier: MIT
// Jobs the operator starts in the login shell while the program is stopped
// (Ctrl+Z during a utility) belong to the operator: the take-back after
// the utility wakes what the utility left reading the terminal, and must
// not signal these. The program runs under a real interactive bash in tmux.
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "e2e/tmux_session.hpp"

namespace kx::e2e {
namespace {

// A job that notes its pid when it starts and each signal it gets; it
// reads nothing, so nothing but a sender can make it note one.
constexpr const char* kNotingJob =
    "import os, signal, sys, time\n"
    "log = sys.argv[1]\n"
    "def note(text):\n"
    "    with open(log, 'a') as out: out.write(text + '\\n')\n"
    "for s in ('SIGTTIN', 'SIGTTOU', 'SIGTSTP', 'SIGCONT', 'SIGHUP', 'SIGINT', 'SIGTERM', 'SIGQUIT'):\n"
    "    signal.signal(getattr(signal, s), lambda n, f: note('got ' + signal.Signals(n).name))\n"
    "note('start ' + str(os.getpid()))\n"
    "while True: time.sleep(1)\n";

// The pid a noting job wrote to `log`, -1 until it has.
pid_t StartedIn(const std::string& log) {
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("start ", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(6)));
  }
  return -1;
}

// The signals a noting job wrote to `log`.
std::string SignalsIn(const std::string& log) {
  std::istringstream lines(ReadFile(log));
  std::string got;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("got ", 0) == 0) got += line + "\n";
  }
  return got;
}

// Ends the noting jobs, whatever the test's end: the one outside the
// shell's jobs has no shell to end it.
struct NotingJobsKilled {
  std::vector<std::string> logs;
  ~NotingJobsKilled() {
    for (const std::string& log : logs) {
      const pid_t pid = StartedIn(log);
      if (pid > 0 && test::StateOf(pid) != '?') ::kill(pid, SIGKILL);
    }
  }
};

// The operator stops the program during a utility and starts two jobs: a
// plain background job of the shell, and one started the usual way for a
// job meant to outlive the shell's control, `( command & )`, whose group
// has no member with a parent in the session. Both started after the
// utility. After fg, the utility's end and a key read by the menu,
// neither has been signalled or stopped.
TEST(OuterShellJobs, JobsStartedWhileTheProgramWasStoppedAreNotSignalled) {
  BbsTree bbs;
  const std::string started = bbs.tmp.path() + "/started";
  const std::string go = bbs.tmp.path() + "/go";
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/sh\necho $$ > '" + started + "'\nuntil [ -e '" + go + "' ]; do sleep 0.05; done\n");
  const std::string job = bbs.tmp.path() + "/noting.py";
  WriteExecutable(job, kNotingJob);
  const std::string shell_job = bbs.tmp.path() + "/shell_job.log";
  const std::string outside_job = bbs.tmp.path() + "/outside_job.log";
  const NotingJobsKilled killed{{shell_job, outside_job}};

  auto env = bbs.Environment();
  env.push_back("PS1=outer$ ");
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(env, {"/bin/bash", "--norc", "--noprofile", "-i"}));
  ASSERT_TRUE(tmux.WaitForText("outer$")) << tmux.Screen();
  tmux.Type(std::string("'") + ProgramUnderTest() + "'\r");
  GoToMenu(tmux);
  tmux.Type("5\r");
  ASSERT_TRUE(tmux.WaitUntil([&] { return !ReadFile(started).empty(); })) << tmux.Screen();
  const pid_t utility = static_cast<pid_t>(std::stol(ReadFile(started)));
  tmux.Type(test::keys::kCtrlZ);
  ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Screen();

  tmux.Type("python3 '" + job + "' '" + shell_job + "' & ( python3 '" + job + "' '" + outside_job + "' & )\r");
  ASSERT_TRUE(tmux.WaitUntil([&] { return StartedIn(shell_job) > 0 && StartedIn(outside_job) > 0; })) << tmux.Screen();
  WriteExecutable(go, "");
  tmux.Type("fg %1\r");
  ASSERT_TRUE(tmux.WaitUntil([&] { return test::StateOf(utility) == '?'; })) << tmux.Screen();
  // A wrong selection answered: the take-back after the utility is over.
  ASSERT_TRUE(tmux.WaitForText("Enter your selection...?")) << tmux.Screen();
  tmux.Type("11\r");
  ASSERT_TRUE(tmux.WaitForText("OPTION NOT AVAILABLE!")) << tmux.Screen();

  for (const std::string& log : {shell_job, outside_job}) {
    EXPECT_EQ(SignalsIn(log), "") << log;
    EXPECT_NE(test::StateOf(StartedIn(log)), 'T') << log;
  }
}

// A background job started in the shell drop that reads nothing, left
// running when the shell ends (as `command &` then EXIT leaves it): the
// operator meant it to go on, and nothing of it can take the menu's keys,
// so the take-back has no reason to signal it.
TEST(OuterShellJobs, ABackgroundJobLeftByTheShellDropThatReadsNothingIsNotSignalled) {
  BbsTree bbs;
  const std::string job = bbs.tmp.path() + "/noting.py";
  WriteExecutable(job, kNotingJob);
  const std::string log = bbs.tmp.path() + "/drop_job.log";
  const NotingJobsKilled killed{{log}};
  const auto env = bbs.ShellDropEnvironment();
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  pty.Type("python3 '" + job + "' '" + log + "' </dev/null &\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return StartedIn(log) > 0; })) << pty.ScreenText();
  pty.Type("exit\r");
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << pty.ScreenText();
  pty.Settle();
  pty.Type("11\r");
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << pty.ScreenText();
  EXPECT_EQ(SignalsIn(log), "");
  EXPECT_NE(test::StateOf(StartedIn(log)), 'T');
  pty.Settle();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

}  // namespace
}  // namespace kx::e2e
