// SPDX-License-Identifier: MIT
// A crash puts the terminal back and ends the job in every mode: while the
// whole job is stopped, and with a terminfo entry whose reset is too long
// for the crash path's own copy.
#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "e2e/e2e_common.hpp"
#include "e2e/run_as_job.hpp"
#include "platform/escape_sequences.hpp"

namespace kx::e2e {
namespace {

// Ctrl+Z in a utility that set modes stops the job and the program; a
// crash signal sent meanwhile is acted on at `fg`: the terminal is put back
// as the operator had it, and the stopped job is hung up, continued and,
// as it ignores the hang-up, killed.
TEST(Crash, WhileStoppedWithAUtilityPutsTheTerminalBackAndEndsTheJob) {
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nprintf '\\033[?1049h\\033[?1000h\\033[?25l'\necho $$ > '" +
                                                  bbs.marker + "'\ntrap '' HUP\nexec sleep 300\n");
  PtySession pty;
  pty.SetChildSetup([] { RunAsJobThat(OnStop::FgWhenTold); });
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  std::vector<pid_t> under_shell;
  ASSERT_TRUE(pty.WaitUntil([&] { return (under_shell = ChildrenOf(pty.pid())).size() == 1; }));
  const pid_t program = under_shell[0];
  pty.Type("5\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  const pid_t utility = static_cast<pid_t>(std::stol(ReadFile(bbs.marker)));
  ASSERT_TRUE(
      pty.WaitUntil([&] { return ReadFile("/proc/" + std::to_string(utility) + "/cmdline").rfind("sleep", 0) == 0; }));
  // What the utility wrote may still be on its way to the terminal.
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.AltScreen(); })) << "the utility's alternate screen never came";
  pty.Type(test::keys::kCtrlZ);
  ASSERT_TRUE(pty.WaitForText("[job stopped")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitUntil([&] { return StateOf(program) == 'T'; }));
  ::kill(program, SIGSEGV);    // taken at the continue
  ::kill(pty.pid(), SIGUSR1);  // fg
  ASSERT_TRUE(pty.WaitForOutput("[job ended " + std::to_string(128 + SIGSEGV) + "]")) << pty.ScreenText();
  pty.Settle();
  EXPECT_FALSE(pty.AltScreen()) << "the utility's alternate screen was left on";
  EXPECT_EQ(pty.MouseMode(), 0) << "the utility's mouse reports were left on";
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_TRUE(pty.TermiosUnchanged());
  EXPECT_TRUE(pty.WaitUntil([&] { return !LivesInSession(pty, utility); })) << "the stopped job was left";
  if (LivesInSession(pty, utility)) ::kill(utility, SIGKILL);
}

// An entry whose own reset does not fit the crash path's copy (an rmcup of
// kilobytes): the crash sends the built-in short reset instead of none.
TEST(Crash, WithAResetTooLongForTheCrashPathSendsTheBuiltInOne) {
  TempDir dir;
  const std::string source = dir.path() + "/long-rmcup.src";
  {
    std::string rmcup = "\\E[?1049l";
    for (int i = 0; i < 400; ++i) rmcup += "\\E[0m";  // harmless, and 1,600 bytes more
    std::ofstream(source) << "kx-long-rmcup|xterm with a long rmcup,\n\tuse=xterm-256color,\n\trmcup=" << rmcup
                          << ",\n\tsmcup=\\E[?1049h,\n";
  }
  const std::string terminfo = dir.path() + "/terminfo";
  ASSERT_EQ(std::system(("tic -x -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()), 0);
  TempDir home;
  auto env = BaseEnvironment(home.path());
  SetValue(env, "TERM", "kx-long-rmcup");
  env.push_back("TERMINFO=" + terminfo);
  env.push_back("KALDOREX_TEST_CRASH=1");
  PtySession pty;
  pty.Start(env);
  EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGSEGV));
  // The built-in reset: its own alternate screen off, and the hand-back.
  EXPECT_NE(pty.output().find(std::string(platform::escape::kAlternateScreenOff) +
                              std::string(platform::escape::kMouseReportsOff)),
            std::string::npos)
      << "no reset was sent";
  EXPECT_NE(pty.output().rfind(platform::escape::kHandBack), std::string::npos);
  EXPECT_TRUE(pty.TermiosUnchanged());
}

}  // namespace
}  // namespace kx::e2e
