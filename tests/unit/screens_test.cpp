// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/screens.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/screen_fixture.hpp"

namespace kx::app {
namespace {

using test::RowText;

// Runs the app's screens on a test rig with a fixed date and environment, so that the drawn cells
// can be compared with stored fixtures. Keys must be typed before a screen is run, since nothing
// supplies them during the call.
struct Screens : ::testing::Test {
  Screens() {
    rig.environment.entries = {"COMSPEC=/dos/COMMAND.COM"};
    // Year, month, day; the main menu shows it as 03-05-2001.
    rig.clock.today = {2001, 3, 5};
    s().console.TakeOver({80, 25}, std::pair{1, 1});
  }
  Services& s() { return rig.Services(); }
  const console::Screen& screen() { return rig.Services().console.screen(); }
  test::Rig rig;
};

TEST_F(Screens, HomeDirectoryScreenAskedAgainWhileEmpty) {
  // Nothing, blanks alone and a pair of quotes all count as empty, so the question comes three
  // more times. The script then runs dry, which ends the dialogue with the screen left as it
  // stood.
  rig.Type("\r   \r\"\"\r");
  EXPECT_THROW(RunSetupDialogue(s()), platform::TerminalGone);  // no more keys: the operator went away
  test::ExpectScreenMatchesFixture(screen(), "home_directory");
}

TEST_F(Screens, SetupDialogueWithItsKeyPause) {
  // The second Enter is an empty answer to the drive question, which is asked again and then gets
  // D:. The "k" ends the key pause after it.
  rig.Type("  WC30  \r\rD:\r");
  rig.Type("k");
  const LaunchSettings settings = RunSetupDialogue(s());
  EXPECT_EQ(settings.home_directory, "WC30");
  EXPECT_EQ(settings.drive_spec, "D:");
  test::ExpectScreenMatchesFixture(screen(), "drive_and_key_pause");
  EXPECT_EQ(RowText(screen(), 10), std::string(35, ' ') + "Key Press");
}

// The prompt does the redo itself, so the dialogue sees just the accepted WC30, and the remaining
// keys still match its later questions.
TEST_F(Screens, AnAnswerWithACommaIsRefusedByThePrompt) {
  rig.Type("WC30,X\rWC30\rC:\rk");
  EXPECT_EQ(RunSetupDialogue(s()).home_directory, "WC30");
}

TEST_F(Screens, TitleScreen) {
  rig.Type("k");
  ShowTitleScreen(s());
  test::ExpectScreenMatchesFixture(screen(), "title");
  EXPECT_EQ(s().console.row(), 24);  // it fills 23 rows and does not scroll
}

TEST_F(Screens, AboutScreen) {
  rig.Type("k");
  ShowAboutScreen(s());
  test::ExpectScreenMatchesFixture(screen(), "about");
}

TEST_F(Screens, MainMenu) {
  rig.Type("5\r");
  EXPECT_EQ(ShowMainMenu(s()), 5.0f);
  test::ExpectScreenMatchesFixture(screen(), "main_menu");
  // The colours each part of the menu is drawn in, checked beside the fixture.
  const auto& g = screen().grid();
  // The text starts at column 26 after 25 blanks, so column 30, checked next, lies inside it.
  EXPECT_EQ(RowText(screen(), 4), "                         Current Date: 03-05-2001");
  EXPECT_EQ(g.at(4, 30).attr, 0x0B);
  EXPECT_EQ(g.at(5, 15).attr, 0x01);
  EXPECT_EQ(g.at(5, 32).attr, 0x09);   // <MAIN MENU>
  EXPECT_EQ(g.at(6, 19).attr, 0x0A);   // label
  EXPECT_EQ(g.at(6, 23).attr, 0x05);   // item
  EXPECT_EQ(g.at(6, 55).attr, 0x01);   // right frame
  EXPECT_EQ(g.at(18, 20).attr, 0x0C);  // legend
  EXPECT_EQ(g.at(19, 25).attr, 0x03);  // prompt
  EXPECT_EQ(RowText(screen(), 19), "                        Enter your selection...? 5");
  for (int row = 5; row <= 17; ++row) {
    // Every frame row is 58 columns wide, its left edge at column 15.
    EXPECT_EQ(RowText(screen(), row).substr(0, 14), std::string(14, ' ')) << row;
    // These cells pin both edges: a frame from column 15 to column 58, 44 columns, with a blank
    // right after it.
    EXPECT_NE(g.at(row, 15).glyph, ' ') << row;
    EXPECT_NE(g.at(row, 58).glyph, ' ') << row;
    EXPECT_EQ(g.at(row, 59).glyph, ' ') << row;
  }
}

// The first prompt with its refused answer is still on row 19, which shows that the menu was not
// drawn again. The new prompt on row 22 keeps its 24 leading blanks, and "1 0" reads as 10.
TEST_F(Screens, MainMenuRefusedAnswerAsksBelowWithoutRedrawing) {
  rig.Type("5x\r1 0\r");
  EXPECT_EQ(ShowMainMenu(s()), 10.0f);
  EXPECT_EQ(RowText(screen(), 19), "                        Enter your selection...? 5x");
  EXPECT_EQ(RowText(screen(), 21), "Redo from start");
  EXPECT_EQ(RowText(screen(), 22), "                        Enter your selection...? 1 0");
}

TEST_F(Screens, NotAvailable) {
  rig.Type("k");
  ShowNotAvailable(s());
  test::ExpectScreenMatchesFixture(screen(), "not_available");
  EXPECT_EQ(RowText(screen(), 6), std::string(28, ' ') + "OPTION NOT AVAILABLE!");
  // Column 29 is the first letter after the 28 blanks. 0x8A is the blink bit 0x80 with light
  // green, 0x0A.
  EXPECT_EQ(screen().grid().at(6, 29).attr, 0x8A);
  EXPECT_EQ(RowText(screen(), 7), "");
  EXPECT_EQ(RowText(screen(), 8), "    If you find something that I forgot to include, please NOTIFY me ASAP!");
  EXPECT_EQ(RowText(screen(), 9), std::string(32, ' ') + "Press any key");
}

// No key is typed: a wait here would find the script empty and throw, as in the home directory
// test.
TEST_F(Screens, DropToDos) {
  DropToDos(s());
  test::ExpectScreenMatchesFixture(screen(), "drop_to_dos");
}

// The screen ends the program by an exception, so it is compared after the throw, from the cells
// the rig still holds.
TEST_F(Screens, ExitScreen) {
  rig.Type("k");
  EXPECT_THROW(ShowExitScreenAndEnd(s()), platform::NormalEnd);
  test::ExpectScreenMatchesFixture(screen(), "exit");
}

}  // namespace
}  // namespace kx::app
