// SPDX-License-Identifier: MIT
// Readers of the terminal that a utility leaves behind, in shapes beyond
// the plain `( exec cat </dev/tty ) &` of the job-control tests: several at
// once, one stopped, one a utility killed by a signal left, a reader with
// other threads, one in a group of its own that took the terminal, the job
// of a job-control shell killed under it, one left by a command in the
// shell drop, one left under a program started with SIGTTIN ignored. None
// of them may read the menu's keys or the terminal's answer to the cursor
// question asked after the utility.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// The shell functions a utility's script starts with: `reading PID` holds
// once a thread of PID is in read(2) (a second reader of the terminal
// waits for the first one's lock there); `left PID` waits for that, then
// writes PID to $PIDS. The script writes `ready` there when all are left.
std::string ScriptHead(const std::string& pids) {
  return "#!/bin/sh\nPIDS='" + pids +
         "'\n"
         "reading() { grep -q '^0 ' /proc/$1/task/*/syscall 2>/dev/null; }\n"
         "left() { until reading $1; do sleep 0.01; done; echo $1 >> \"$PIDS\"; }\n";
}

// The pids listed in `path`, and whether its list is complete.
std::vector<pid_t> PidsIn(const std::string& path, bool* ready = nullptr) {
  std::istringstream lines(ReadFile(path));
  std::vector<pid_t> pids;
  std::string line;
  if (ready != nullptr) *ready = false;
  while (std::getline(lines, line)) {
    if (line == "ready") {
      if (ready != nullptr) *ready = true;
    } else if (!line.empty()) {
      pids.push_back(static_cast<pid_t>(std::stol(line)));
    }
  }
  return pids;
}

bool Ready(const std::string& path) {
  bool ready = false;
  PidsIn(path, &ready);
  return ready;
}

// Ends the leftovers listed in a file, whatever the test's end.
struct LeftoversKilled {
  PtySession& pty;
  std::string pids;
  ~LeftoversKilled() {
    for (const pid_t pid : PidsIn(pids)) {
      if (LivesInSession(pty, pid)) ::kill(pid, SIGKILL);
    }
  }
};

// A reader that appends what it reads from the terminal to `taken`, with
// a second thread: the one that sleeps is the one a signal to the process
// goes to.
std::string ThreadedReader(const std::string& taken) {
  return "( exec python3 -c '\n"
         "import os, sys, threading, time\n"
         "tty = os.open(\"/dev/tty\", os.O_RDONLY)\n"
         "out = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)\n"
         "def take():\n"
         "    while True:\n"
         "        os.write(out, os.read(tty, 100))\n"
         "threading.Thread(target=take, daemon=True).start()\n"
         "time.sleep(600)\n"
         "' '" +
         taken + "' 2>/dev/null ) &\nleft $!\n";
}

// A reader that puts itself in a group of its own and takes the terminal
// for it before it reads.
std::string ReaderInItsOwnGroup(const std::string& taken) {
  return "( exec python3 -c '\n"
         "import os, signal, sys\n"
         "signal.signal(signal.SIGTTOU, signal.SIG_IGN)\n"
         "tty = os.open(\"/dev/tty\", os.O_RDONLY)\n"
         "out = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)\n"
         "os.setpgid(0, 0)\n"
         "os.tcsetpgrp(tty, os.getpgrp())\n"
         "while True:\n"
         "    os.write(out, os.read(tty, 100))\n"
         "' '" +
         taken + "' 2>/dev/null ) &\nleft $!\n";
}

std::string CatReader(const std::string& taken) { return "( exec cat </dev/tty >>'" + taken + "' ) &\nleft $!\n"; }

// After the utility (and the pause after one killed by a signal): a wrong
// selection, its key pause, and the end from the menu must all be
// answered, and nothing read by a leftover.
void ExpectTheMenuKeepsItsKeys(PtySession& pty, const std::string& name, const std::vector<std::string>& taken,
                               bool killed = false) {
  if (killed) {
    ASSERT_TRUE(pty.WaitForText("Press any key to return to the menu")) << name << "\n" << pty.ScreenText();
    pty.Settle();
    pty.Type("k");
  }
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << name << "\n" << pty.ScreenText();
  pty.Settle();
  pty.Type("11\r");
  std::string what_was_taken;
  for (const std::string& file : taken) what_was_taken += "\ntaken: [" + ReadFile(file) + "]";
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << name << ": the menu never answered\n"
                                                        << pty.ScreenText() << what_was_taken;
  pty.Settle();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << name << "\n" << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
  for (const std::string& file : taken) {
    EXPECT_EQ(ReadFile(file), "") << name << ": a leftover read the terminal";
  }
}

struct Case {
  std::string name;
  std::string (*body)(const std::vector<std::string>& taken);
  int readers = 1;
  bool killed = false;  // the utility is killed by a signal
};

// Runs WCFILE (selection 5) as the case's utility, then the menu.
void ExpectTheMenuKeepsItsKeysAfter(const Case& c) {
  BbsTree bbs;
  const std::string pids = bbs.tmp.path() + "/pids";
  std::vector<std::string> taken;
  for (int i = 0; i < c.readers; ++i) {
    taken.push_back(bbs.tmp.path() + "/taken" + std::to_string(i));
    WriteFile(taken.back(), "");
  }
  WriteExecutable(bbs.drive + "/WC30/WCFILE", ScriptHead(pids) + c.body(taken) + "echo ready >> \"$PIDS\"\n");
  PtySession pty;
  const LeftoversKilled killed{pty, pids};
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return Ready(pids); })) << c.name << "\n" << pty.ScreenText();
  ExpectTheMenuKeepsItsKeys(pty, c.name, taken, c.killed);
}

TEST(LeftoverReaders, SeveralStoppedOrThoseOfAKilledUtilityReadNothing) {
  const Case cases[] = {
      {"three readers",
       [](const auto& taken) { return CatReader(taken[0]) + CatReader(taken[1]) + CatReader(taken[2]); }, 3},
      {"a reader left by a utility killed by SIGKILL",
       [](const auto& taken) { return CatReader(taken[0]) + "echo ready >> \"$PIDS\"\nkill -KILL $$\n"; }, 1, true},
      {"a reader left by a utility killed by SIGSEGV",
       [](const auto& taken) { return CatReader(taken[0]) + "echo ready >> \"$PIDS\"\nkill -SEGV $$\n"; }, 1, true},
      {"a reader stopped when its utility ends, that ignores SIGHUP",
       [](const auto& taken) {
         return "( trap '' HUP; exec cat </dev/tty >>'" + taken[0] + "' ) &\nleft $!\nkill -STOP $!\n";
       }},
  };
  for (const Case& c : cases) ExpectTheMenuKeepsItsKeysAfter(c);
}

TEST(LeftoverReaders, AReaderWithASecondThreadReadsNothing) {
  ExpectTheMenuKeepsItsKeysAfter(
      {"a reader with a second thread", [](const auto& taken) { return ThreadedReader(taken[0]); }});
}

TEST(LeftoverReaders, AReaderThatTookTheTerminalForAGroupOfItsOwnReadsNothing) {
  ExpectTheMenuKeepsItsKeysAfter({"a reader that took the terminal for a group of its own",
                                  [](const auto& taken) { return ReaderInItsOwnGroup(taken[0]); }});
}

// A utility run by a shell with job control gives its command a group of
// its own and the terminal; the utility is killed while that command reads.
TEST(LeftoverReaders, TheJobOfAJobControlShellKilledUnderItReadsNothing) {
  BbsTree bbs;
  const std::string pids = bbs.tmp.path() + "/pids";
  const std::string taken = bbs.tmp.path() + "/taken";
  const std::string leader = bbs.tmp.path() + "/leader";
  WriteFile(taken, "");
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/bash\nset -m\necho $$ > '" + leader + "'\ncat </dev/tty >>'" + taken + "'\n");
  PtySession pty;
  const LeftoversKilled killed{pty, pids};
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  std::vector<pid_t> cat;
  ASSERT_TRUE(pty.WaitUntil([&] {
    cat = ProcessesRunning(pty, "cat");
    return cat.size() == 1 && ReadFile("/proc/" + std::to_string(cat[0]) + "/wchan") == "wait_woken";
  })) << pty.ScreenText();
  WriteFile(pids, std::to_string(cat[0]) + "\n");
  ASSERT_NE(ProcStatNumber(cat[0], 5), ProcStatNumber(PidsIn(leader)[0], 5)) << "the command has a group of its own";
  ::kill(PidsIn(leader)[0], SIGKILL);
  ExpectTheMenuKeepsItsKeys(pty, "the job of a killed job-control shell", {taken}, true);
}

// A command typed in the shell drop leaves readers in its job's group;
// the shell's next command line ends the drop. Of two readers of the
// terminal, the second waits for the first one's hold on the read, not
// where a read waits for keys; it goes on to read once the first one's read
// has ended.
TEST(LeftoverReaders, WhatACommandInTheShellDropLeavesReadsNothingAfterTheDrop) {
  for (const int readers : {1, 2}) {
    const std::string name = "readers left in the shell drop: " + std::to_string(readers);
    SCOPED_TRACE(name);
    BbsTree bbs;
    const std::string pids = bbs.tmp.path() + "/pids";
    std::vector<std::string> taken;
    std::string body;
    for (int i = 0; i < readers; ++i) {
      taken.push_back(bbs.tmp.path() + "/taken" + std::to_string(i));
      WriteFile(taken.back(), "");
      body += CatReader(taken.back());
    }
    const std::string leaves = bbs.tmp.path() + "/leaves";
    WriteExecutable(leaves, ScriptHead(pids) + body + "echo ready >> \"$PIDS\"\n");
    const auto env = bbs.ShellDropEnvironment();
    PtySession pty;
    const LeftoversKilled killed{pty, pids};
    pty.Start(env);
    GoToMenu(pty);
    pty.Type("10\r");
    ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
    pty.Type("'" + leaves + "'; exit\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return Ready(pids); })) << pty.ScreenText();
    ExpectTheMenuKeepsItsKeys(pty, name, taken);
  }
}

// Waits for `done` without reading the terminal: what the program writes
// meanwhile stays unread.
bool WaitWithoutReading(const std::function<bool()>& done, int timeout_ms = 30000) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    ::poll(nullptr, 0, 2);
  }
  return true;
}

// A terminal that takes output slowly (a slow link; here one that takes
// none for a while) leaves the menu's paint waiting behind the end of a
// utility's listing; the operator who knows the menu types the next
// selection once the utility has ended, before the menu has reached the
// terminal. What the utility left must already be unable to read it. The
// utility fills what the terminal holds unread, and ends.
TEST(LeftoverReaders, KeysTypedBeforeTheMenuReachesTheTerminalReachNoLeftover) {
  BbsTree bbs;
  const std::string pids = bbs.tmp.path() + "/pids";
  const std::string taken = bbs.tmp.path() + "/taken";
  const std::string go = bbs.tmp.path() + "/go";
  WriteFile(taken, "");
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  ScriptHead(pids) + ReaderInItsOwnGroup(taken) + "echo ready >> \"$PIDS\"\nuntil [ -e '" + go +
                      "' ]; do sleep 0.01; done\n"
                      "exec python3 -c '\n"
                      "import fcntl, os\n"
                      "flags = fcntl.fcntl(1, fcntl.F_GETFL)\n"
                      "fcntl.fcntl(1, fcntl.F_SETFL, flags | os.O_NONBLOCK)\n"
                      "try:\n"
                      "    while True:\n"
                      "        os.write(1, b\"file area: 214 files, 18 new, last upload 31-12-26 by the sysop\\n\")\n"
                      "except BlockingIOError:\n"
                      "    pass\n"
                      "fcntl.fcntl(1, fcntl.F_SETFL, flags)\n"
                      "'\n");
  PtySession pty;
  const LeftoversKilled killed{pty, pids};
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return Ready(pids); })) << pty.ScreenText();
  WriteFile(go, "");
  // The program has the terminal back and has made it raw again: the
  // utility is over, and the menu waits to be written.
  const long own_group = ProcStatNumber(pty.pid(), 5);
  ASSERT_TRUE(WaitWithoutReading([&] {
    return ProcStatNumber(pty.pid(), 8) == own_group && (pty.CurrentTermios().c_lflag & ICANON) == 0;
  })) << pty.ScreenText();
  pty.Type("11\r");
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << "the menu never answered\n"
                                                        << pty.ScreenText() << "\ntaken: [" << ReadFile(taken) << "]";
  pty.Settle();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
  EXPECT_EQ(ReadFile(taken), "") << "a leftover read the terminal";
}

// A terminal multiplexer may start the program with SIGTTIN and SIGTTOU
// ignored (tmux 3.3a does so for a window's command): what a utility
// leaves behind must not keep that, or no SIGTTIN could wake its read.
TEST(LeftoverReaders, AReaderLeftUnderAProgramStartedWithSigttinIgnoredReadsNothing) {
  BbsTree bbs;
  const std::string pids = bbs.tmp.path() + "/pids";
  const std::string taken = bbs.tmp.path() + "/taken";
  WriteFile(taken, "");
  WriteExecutable(bbs.drive + "/WC30/WCFILE", ScriptHead(pids) + CatReader(taken) + "echo ready >> \"$PIDS\"\n");
  PtySession pty;
  const LeftoversKilled killed{pty, pids};
  pty.SetChildSetup([] {
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTTOU, SIG_IGN);
  });
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return Ready(pids); })) << pty.ScreenText();
  ExpectTheMenuKeepsItsKeys(pty, "a reader left under a program started with SIGTTIN ignored", {taken});
}

}  // namespace
}  // namespace kx::e2e
