// SPDX-License-Identifier: MIT
// The edges a terminal program must survive: closed descriptors, no
// controlling terminal, a stalled input pipe, floods of signals, hostile
// temporary directories, and a FIFO where a file was expected.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/e2e_common.hpp"
#include "support/installed.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

// A drive C: with the BBS in WC30 and a utility that sleeps for a moment.
struct Tree : BbsTree {
  Tree() : BbsTree("#!/bin/sh\nsleep 1\n") {}
};

TEST(Edges, ClosedStandardInputIsAnEndedOne) {
  Tree tree;
  PtySession pty;
  pty.SetChildSetup([] { ::close(STDIN_FILENO); });
  pty.Start(tree.Environment());
  const auto status = pty.WaitExit(5000);
  EXPECT_TRUE(ExitedWith(status, kStatusAfterError)) << status.value_or(-1) << "\n" << pty.ScreenText();
  EXPECT_NE(pty.ScreenText().find("Input past end of file"), std::string::npos) << pty.ScreenText();
  EXPECT_TRUE(pty.TermiosUnchanged());
}

TEST(Edges, ClosedStandardInputAndOutputDoNotLandOnTheProgramsOwnPipes) {
  Tree tree;
  PtySession pty;
  pty.SetChildSetup([] {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
  });
  pty.Start(tree.Environment());
  // Standard output is redirected (to /dev/null), so no return prompt waits.
  EXPECT_TRUE(ExitedWith(pty.WaitExit(5000), kStatusAfterError));
  EXPECT_TRUE(pty.TermiosUnchanged());
}

TEST(Edges, WithoutAControllingTerminalTheScreenIsStandardOutput) {
  Tree tree;
  PtySession pty;
  pty.SetChildSetup([] {
    // The pseudo-terminal's child leads its session; only a process that
    // does not can leave the terminal with setsid(), so it runs one level down.
    const pid_t inner = ::fork();
    if (inner > 0) {
      int status = 0;
      ::waitpid(inner, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    if (::setsid() < 0) _exit(125);
  });
  pty.Start(tree.Environment());
  GoToMenu(pty);
  ExitFromMenu(pty);
}

TEST(Edges, CtrlCOnTheTerminalBreaksWhileStandardInputIsAStalledPipe) {
  Tree tree;
  const std::string fifo = tree.tmp.path() + "/stalled";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PtySession pty;
  pty.SetChildSetup([fifo] {
    // Open for reading and writing: it never ends and never brings a byte.
    const int fd = ::open(fifo.c_str(), O_RDWR);
    if (fd >= 0) ::dup2(fd, STDIN_FILENO);
  });
  pty.Start(tree.Environment());
  ASSERT_TRUE(pty.WaitForText("Please enter your WC HOME directory:")) << pty.ScreenText();
  pty.Settle(100);
  pty.Type(test::keys::kCtrlC);
  ASSERT_TRUE(pty.WaitForText("*Break*")) << pty.ScreenText();
  EXPECT_TRUE(ExitedWith(pty.WaitExit(5000), kStatusAfterBreak));
  EXPECT_TRUE(pty.TermiosUnchanged());
}

TEST(Edges, ResizesDuringAChildAreOneRepaintAndASigtermAmongThemIsNotLost) {
  Tree tree;
  PtySession pty;
  pty.Start(tree.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_FALSE(WaitForProcess(pty, "sleep 1").empty()) << "the utility never ran\n" << pty.ScreenText();
  pty.Settle(200);
  const std::size_t before = pty.output().size();
  for (int i = 0; i < 5000; ++i) pty.Signal(SIGWINCH);
  // The utility ends; the menu comes back.
  ASSERT_TRUE(WaitForMenuAfter(pty, before)) << pty.ScreenText();
  pty.Settle(300);
  const std::string after = pty.output().substr(before);
  std::size_t erases = 0;
  for (std::size_t at = after.find("\x1b[2J"); at != std::string::npos; at = after.find("\x1b[2J", at + 1)) ++erases;
  // The menu's own clear, and one repaint for all the resizes at most.
  EXPECT_LE(erases, 2u) << erases;

  for (int i = 0; i < 3000; ++i) pty.Signal(SIGWINCH);
  pty.Signal(SIGTERM);
  for (int i = 0; i < 3000; ++i) pty.Signal(SIGWINCH);
  EXPECT_TRUE(KilledBy(pty.WaitExit(5000), SIGTERM));
  EXPECT_TRUE(pty.TermiosUnchanged());
}

// The system call a process waits in, from /proc/PID/syscall (its number first).
long WaitingSyscall(pid_t pid) {
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  try {
    return text.empty() || text[0] < '0' || text[0] > '9' ? -1 : std::stol(text);
  } catch (...) {
    return -1;
  }
}

bool WaitsToWrite(long syscall_number) {
  return syscall_number == SYS_write || syscall_number == SYS_ppoll
#ifdef SYS_poll
         || syscall_number == SYS_poll
#endif
      ;
}

TEST(Edges, SigtermEndsTheProgramWhileItsWritesToTheTerminalAreStalled) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    Tree tree;
    PtySession pty;
    pty.Start(tree.Environment());
    GoToMenu(pty);
    // Nothing reads the terminal from here on. Each size change (80 and 81
    // columns in turn) is a real one and so a whole repaint: the pty's
    // buffer fills and the program has to wait on the terminal.
    bool stalled = false;
    for (int i = 0; i < 6000 && !stalled; ++i) {
      pty.Resize(i % 2 == 0 ? 81 : 80, 25);
      ::usleep(500);
      if (i % 50 == 49 && pty.UnreadOutputBytes() >= 4095) {
        // Still waiting a moment later, in a write or a poll for one.
        ::usleep(200 * 1000);
        const int held = pty.UnreadOutputBytes();
        stalled = WaitsToWrite(WaitingSyscall(pty.pid())) && held >= 4095 && held == pty.UnreadOutputBytes();
      }
    }
    ASSERT_TRUE(stalled) << "the program never waited on the terminal";
    pty.Signal(signal_number);
    const auto status = pty.WaitExitWithoutReading(3000);
    EXPECT_TRUE(KilledBy(status, signal_number)) << signal_number << ": " << status.value_or(-1);
    if (!status) pty.Signal(SIGKILL);
    pty.WaitExit(2000);
    EXPECT_TRUE(pty.TermiosUnchanged());
  }
}

TEST(Edges, ACwdFileThatIsAFifoWithoutAReaderDoesNotHoldTheEndUp) {
  Tree tree;
  const std::string fifo = tree.tmp.path() + "/cwd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto env = tree.Environment();
  env.push_back("KALDOREX_CWD_FILE=" + fifo);
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  ExitFromMenu(pty);
}

// The report of the shell's last directory lives under TMPDIR: a TMPDIR
// with blanks, quotes and a command substitution is a path, nothing more.
TEST(Edges, AHostileTmpdirIsOnlyAPathToEveryShell) {
  const char* const hostile[] = {"/t d \"q\" $(touch PWNED) `touch PWNED2`", "/t 'q' $(touch PWNED)"};
  for (const char* shell : {"/bin/bash", "/bin/dash", "/usr/bin/zsh", "/usr/bin/fish"}) {
    if (!test::Installed(shell)) continue;
    for (const char* name : hostile) {
      Tree tree;
      const std::string tmpdir = tree.tmp.path() + name;
      fs::create_directories(tmpdir);
      auto env = tree.Environment();
      SetValue(env, "SHELL", shell);
      env.push_back("TMPDIR=" + tmpdir);
      // The prompt comes from the user's own start-up file of each shell.
      for (const char* rc : {"/.bashrc", "/.zshrc", "/.shrc"}) std::ofstream(tree.home + rc) << "PS1='shell$ '\n";
      env.push_back("ENV=" + tree.home + "/.shrc");
      fs::create_directories(tree.home + "/.config/fish");
      std::ofstream(tree.home + "/.config/fish/config.fish") << "function fish_prompt; echo -n 'shell$ '; end\n";
      PtySession pty;
      pty.Start(env, tree.tmp.path());
      GoToMenu(pty);
      const std::size_t launch = pty.output().size();
      pty.Type("5\r");  // into the BBS's directory
      ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << shell << "\n" << pty.ScreenText();
      pty.Settle(50);
      pty.Type("10\r");
      ASSERT_TRUE(pty.WaitForText("shell$")) << shell << "\n" << pty.ScreenText();
      pty.Type("cd SUB\r");
      pty.Type("EXIT\r");
      ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << shell << "\n" << pty.ScreenText();
      ASSERT_TRUE(pty.WaitForText("Enter your selection...?"));
      pty.Settle(50);
      pty.Type("10\r");
      ASSERT_TRUE(pty.WaitForText("shell$")) << shell << "\n" << pty.ScreenText();
      const std::string where = tree.tmp.path() + "/where";
      pty.Type("pwd > " + where + "; exit\r");
      ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << shell << "\n" << pty.ScreenText();
      EXPECT_EQ(ReadFile(where), tree.drive + "/WC30/SUB\n") << shell;
      for (const char* planted : {"PWNED", "PWNED2"}) {
        for (const std::string& dir : {tree.tmp.path(), tree.drive + "/WC30", tree.drive + "/WC30/SUB", tree.home}) {
          EXPECT_FALSE(fs::exists(dir + "/" + planted)) << shell << " ran text from TMPDIR in " << dir;
        }
      }
      for (const auto& left : fs::directory_iterator(tmpdir)) {
        EXPECT_NE(left.path().filename().string().rfind("kaldorex-", 0), 0u) << shell << ": " << left.path();
      }
      pty.Settle(50);
      ExitFromMenu(pty);
    }
  }
}

}  // namespace
}  // namespace kx::e2e
