// SPDX-License-Identifier: MIT
#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// Checks two whole sessions against exact rows, colours and cursor positions of the emulated
// screen. Each starts the program with a fresh home directory, walks to the menu with GoToMenu,
// then alternates between typing and waiting. Row and cell checks follow a Settle, since the
// awaited text can show before the rest is drawn. One session ends through a break, the other
// through the exit screen.
TEST(Journey, FromTheQuestionsToTheMenuWithItsColours) {
  TempDir home;
  PtySession pty;
  pty.Start(BaseEnvironment(home.path()));
  GoToMenu(pty);
  pty.Settle();
  EXPECT_EQ(pty.Row(5), "              ░▒▓█████████████ <MAIN MENU> ████████████▓▒░");
  EXPECT_EQ(pty.Row(15), "              ░▒▓█10. Drop to DOS                     █▓▒░");
  // PC colours number blue 1 and red 4, ANSI the other way round, so the PC number is converted
  // before it is compared with a palette index.
  EXPECT_EQ(pty.Cell(4, 30).fg, AnsiIndexOfPc(11));   // the date line, light cyan
  EXPECT_EQ(pty.Cell(5, 15).fg, AnsiIndexOfPc(1));    // frame, blue
  EXPECT_EQ(pty.Cell(5, 32).fg, AnsiIndexOfPc(9));    // <MAIN MENU>, light blue
  EXPECT_EQ(pty.Cell(6, 20).fg, AnsiIndexOfPc(10));   // label, light green
  EXPECT_EQ(pty.Cell(6, 23).fg, AnsiIndexOfPc(5));    // item, magenta
  EXPECT_EQ(pty.Cell(18, 17).fg, AnsiIndexOfPc(12));  // legend, light red
  EXPECT_EQ(pty.Cell(19, 25).fg, AnsiIndexOfPc(3));   // prompt, cyan
  EXPECT_EQ(pty.Cell(6, 20).bg, 0);                   // on black
  // The prompt's 24 characters fill columns 25 to 48; one blank follows, which leaves the cursor
  // in column 50.
  EXPECT_EQ(pty.Cursor(), std::pair(19, 50));
  EXPECT_TRUE(pty.CursorVisible());

  // A plain 5 would start a utility; the x makes the entry invalid.
  pty.Type("5x\r");
  ASSERT_TRUE(pty.WaitForText("Redo from start")) << pty.ScreenText();
  pty.Settle();
  EXPECT_EQ(pty.Row(21), "Redo from start");
  EXPECT_EQ(pty.Row(22), "                        Enter your selection...?");
  EXPECT_EQ(pty.Cell(22, 25).fg, AnsiIndexOfPc(3));

  pty.Type(test::keys::kCtrlC);
  ASSERT_TRUE(pty.WaitForText("*Break*")) << pty.ScreenText();
  EndAtReturnPrompt(pty, kStatusAfterBreak);
}

TEST(Journey, TheNotAvailableScreenBlinksAndTheExitScreenEnds) {
  TempDir home;
  PtySession pty;
  pty.Start(BaseEnvironment(home.path()));
  GoToMenu(pty);
  pty.Type("11\r");
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << pty.ScreenText();
  pty.Settle();
  EXPECT_TRUE(pty.Cell(6, 29).blink);
  EXPECT_EQ(pty.Cell(6, 29).fg, AnsiIndexOfPc(10));
  EXPECT_EQ(pty.Row(8), "    If you find something that I forgot to include, please NOTIFY me ASAP!");
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?"));
  pty.Type("\r");  // Enter alone is 0
  ASSERT_TRUE(pty.WaitForText("Press any key to EXIT")) << pty.ScreenText();
  pty.Settle();
  EXPECT_EQ(pty.Row(9), "                                   ─╥─  ╓─┐");
  pty.Type("k");
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0));
  EXPECT_TRUE(pty.TermiosUnchanged());
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_NE(pty.ScreenText().find("Press any key to EXIT"), std::string::npos);  // the last screen stays
}

}  // namespace
}  // namespace kx::e2e
