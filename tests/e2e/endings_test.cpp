// SPDX-License-Identifier: MIT
#include <csignal>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// Each test starts the program in a pseudo-terminal with its own temporary home and waits for text
// on the screen before it acts, except where acting early is the point. The checks then follow two
// ways out: a break by Ctrl+C or SIGINT stops at a return prompt and exits with a status, while
// SIGTERM, SIGHUP or a crash ends the process by that signal with no prompt.
TEST(Start, ClearsTheScreenHidesTheCursorAndPutsTheTerminalBack) {
  TempDir home;
  PtySession pty;
  // Old text has to be on the screen first, or an empty row 1 would not prove that the program
  // cleared it.
  pty.Prefill("$ old shell output\r\n$ kaldorex\r\n");
  pty.Start(BaseEnvironment(home.path()));
  ASSERT_TRUE(pty.WaitForText("I need some information"));
  pty.Settle();
  EXPECT_EQ(pty.Row(1), "");
  EXPECT_EQ(pty.ScreenText().find("old shell output"), std::string::npos);
  EXPECT_EQ(pty.Row(4), "I need some information from you about your Wildcat! setup...");
  EXPECT_EQ(pty.Cell(4, 1).fg, AnsiIndexOfPc(4));  // red
  EXPECT_EQ(pty.Cell(6, 1).fg, AnsiIndexOfPc(5));  // magenta
  EXPECT_TRUE(pty.CursorVisible());                // shown while the answer is typed
  // The prompt's 36 characters and one blank fill columns 1 to 37, so typing starts in column 38.
  EXPECT_EQ(pty.Cursor(), std::pair(8, 38));
  pty.Type(test::keys::kCtrlC);
  ASSERT_TRUE(pty.WaitForText("Hit any key to return to system")) << pty.ScreenText();
  EXPECT_NE(pty.ScreenText().find("Please enter your WC HOME directory: *Break*"), std::string::npos);
  pty.Settle();
  EXPECT_FALSE(pty.CursorVisible());
  EndAtReturnPrompt(pty, kStatusAfterBreak);
  EXPECT_TRUE(pty.CursorVisible());
}

TEST(Start, KeysTypedBeforeTheStartAnswerTheFirstPrompt) {
  TempDir home;
  PtySession pty;
  pty.Start(BaseEnvironment(home.path()));
  pty.Type("WC30\r");
  ASSERT_TRUE(pty.WaitForText("Please enter the drive letter WC is on:")) << pty.ScreenText();
}

TEST(Endings, HostSignalsAtTheFirstScreen) {
  struct Case {
    const char* name;
    int signal_number;
    bool crash;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"crash", SIGSEGV, true},
  };
  for (const Case& c : cases) {
    TempDir home;
    PtySession pty;
    auto env = BaseEnvironment(home.path());
    // This case gets no signal from the test: the variable has to bring the SIGSEGV about, so the
    // wait for the first screen is skipped too.
    if (c.crash) env.push_back("KALDOREX_TEST_CRASH=1");
    pty.Start(env);
    if (!c.crash) {
      ASSERT_TRUE(pty.WaitForText("I need some information")) << c.name;
      pty.Settle();
      pty.Signal(c.signal_number);
    }
    const auto status = pty.WaitExit();
    EXPECT_TRUE(KilledBy(status, c.signal_number)) << c.name << " status " << status.value_or(-1);
    EXPECT_TRUE(pty.TermiosUnchanged()) << c.name;
    EXPECT_TRUE(pty.CursorVisible()) << c.name;
    EXPECT_EQ(pty.ScreenText().find("Hit any key"), std::string::npos) << c.name;
  }
}

TEST(Endings, SigintAtAPromptIsCtrlBreak) {
  TempDir home;
  PtySession pty;
  pty.Start(BaseEnvironment(home.path()));
  ASSERT_TRUE(pty.WaitForText("I need some information"));
  pty.Type("abc");
  ASSERT_TRUE(pty.WaitForText("directory: abc")) << pty.ScreenText();
  pty.Settle();
  pty.Signal(SIGINT);
  ASSERT_TRUE(pty.WaitForText("abc*Break*")) << pty.ScreenText();
  EndAtReturnPrompt(pty, kStatusAfterBreak);
}

}  // namespace
}  // namespace kx::e2e
