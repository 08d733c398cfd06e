// SPDX-License-Identifier: MIT
// What a sysop sees when something goes wrong: a failed launch waits for a
// key, a window too small says so, a drive mapping that names no directory
// is said at start, and the resize and 0x7F edges of the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReturnToMenu = "Press any key to return to the menu";

// The BBS with a stand-in for each kind of ending: WCFILE (5) exits with
// status 3, WCREPAIR (8) dies by SIGSEGV, WCMODEM (6) ends cleanly, and
// WCPRO (9) is not there.
struct FailingBbs : BbsTree {
  FailingBbs() {
    WriteExecutable(drive + "/WC30/WCFILE", "#!/bin/sh\nexit 3\n");
    WriteExecutable(drive + "/WC30/WCREPAIR", "#!/bin/sh\nkill -SEGV $$\n");
    WriteExecutable(drive + "/WC30/WCMODEM", "#!/bin/sh\necho ran >> '" + marker + "'\n");
  }
};

TEST(FailuresShown, AFailedLaunchWaitsForAKeyUnderItsLineAndACleanOneDoesNot) {
  struct Case {
    const char* selection;
    const char* shown;  // the interpreter's message or the program's line
  };
  const Case cases[] = {
      {"9", "Bad command or file name"},
      {"5", "WCFILE.EXE ended with status 3"},
      {"8", "WCREPAIR.EXE ended by signal 11 (Segmentation fault)"},
  };
  FailingBbs bbs;
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  GoToMenu(pty);
  for (const Case& c : cases) {
    pty.Type(std::string(c.selection) + "\r");
    ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << c.selection << "\n" << pty.ScreenText();
    pty.Settle(300);
    // Still there: nothing repaints the menu over it before a key.
    const std::string screen = pty.ScreenText();
    EXPECT_NE(screen.find(kReturnToMenu), std::string::npos) << c.selection << "\n" << screen;
    const std::size_t shown = screen.find(c.shown);
    ASSERT_NE(shown, std::string::npos) << c.selection << "\n" << screen;
    EXPECT_LT(shown, screen.find(kReturnToMenu)) << "the line comes first\n" << screen;
    // The key repaints the menu, over the line.
    pty.Type("k");
    pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; });
    EXPECT_EQ(pty.ScreenText().find(kReturnToMenu), std::string::npos) << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle(50);
  }
  // A clean launch paints the menu again at once.
  const std::size_t before = pty.output().size();
  pty.Type("6\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker));
  ASSERT_TRUE(WaitForMenuAfter(pty, before)) << pty.ScreenText();
  pty.Settle(300);
  EXPECT_EQ(pty.output().find(kReturnToMenu, before), std::string::npos) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  ExitFromMenu(pty);
}

// The screen as one text, each row filled out to its 80 columns, so that a
// line the terminal wrapped reads as written.
std::string FlatScreen(const PtySession& pty) {
  std::string flat;
  for (int row = 1; row <= 25; ++row) {
    std::string shown = pty.Row(row);
    shown.resize(80, ' ');
    flat += shown;
  }
  return flat;
}

// Where the last of `lines` ends when `flat` holds them in this order;
// npos, with the first one not found in `missing`, when it does not.
std::size_t FindInOrder(const std::string& flat, const std::vector<std::string>& lines, std::string& missing) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = flat.find(line, at);
    if (found == std::string::npos) {
      missing = line;
      return found;
    }
    at = found + line.size();
  }
  return at;
}

// Chooses `selection` at the menu and sees its launch fail: `lines` on the
// screen in this order (`what` names the case), the pause's line after them.
void ExpectFailureLinesThenThePause(PtySession& pty, const std::string& selection,
                                    const std::vector<std::string>& lines, const std::string& what) {
  pty.Type(selection + "\r");
  ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << selection << "\n" << pty.ScreenText();
  pty.Settle(100);
  const std::string flat = FlatScreen(pty);
  std::string missing;
  const std::size_t at = FindInOrder(flat, lines, missing);
  ASSERT_NE(at, std::string::npos) << what << ": [" << missing << "]\n" << pty.ScreenText();
  EXPECT_NE(flat.find(kReturnToMenu, at), std::string::npos) << pty.ScreenText();
}

// A launch that found no program, or named no drive, says under the
// interpreter's message what it looked for and where (the drive's line
// first), then waits as every failed launch does.
TEST(FailuresShown, AProgramNotFoundAndADriveNotMappedAreNamedWithWhereToLook) {
  FailingBbs bbs;
  const std::string wc30 = "C:\\WC30 (" + bbs.drive + "/WC30)";
  const std::string no_d = "D: is not a drive here; KALDOREX_DRIVE_D names the directory for it";
  struct Case {
    const char* drive;
    const char* selection;
    std::vector<std::string> lines;  // in this order, above the pause
  };
  const Case cases[] = {
      {"C:", "9", {"Bad command or file name", "WCPRO.EXE was not found in " + wc30 + " or along PATH"}},
      {"D:", "9", {"Invalid drive specification", no_d, "WCPRO.EXE was not found in " + wc30 + " or along PATH"}},
      {"D:", "5", {"Invalid drive specification", no_d, "WCFILE.EXE ended with status 3"}},
  };
  for (const Case& c : cases) {
    PtySession pty;
    pty.Start(bbs.Environment(), "/");
    GoToMenu(pty, "WC30", c.drive);
    ASSERT_NO_FATAL_FAILURE(
        ExpectFailureLinesThenThePause(pty, c.selection, c.lines, std::string(c.drive) + " " + c.selection));
    pty.Type("k");
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle(50);
    ExitFromMenu(pty);
  }
}

// On a terminal that never says where its cursor is, the failure's lines
// follow what the child or the interpreter wrote (from where the cursor
// is), so that the message, the line and the pause can all be read; the
// menu is painted again after the key.
TEST(FailuresShown, OnASilentTerminalTheFailureLinesFollowWhatTheChildWrote) {
  struct Case {
    const char* wcfile;  // WCFILE's script (selection 5)
    const char* selection;
    std::vector<std::string> lines;  // in this order, then the pause
  };
  const Case cases[] = {
      {"#!/bin/sh\necho 'WCFILE here'\nexit 3\n", "5", {"WCFILE here", "WCFILE.EXE ended with status 3"}},
      {"#!/bin/sh\nprintf 'WCFILE here, no line end'\nexit 3\n",
       "5",
       {"WCFILE here, no line end", "WCFILE.EXE ended with status 3"}},
      {"#!/bin/sh\nexit 0\n", "9", {"Bad command or file name", "WCPRO.EXE was not found in C:\\WC30"}},
  };
  for (const Case& c : cases) {
    BbsTree bbs(c.wcfile);
    PtySession pty;
    pty.SetAnswerReports(false);
    pty.Start(bbs.Environment(), "/");
    GoToMenu(pty);
    ASSERT_NO_FATAL_FAILURE(ExpectFailureLinesThenThePause(pty, c.selection, c.lines, c.selection));
    pty.Type("k");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; }))
        << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    EXPECT_NE(pty.ScreenText().find("<MAIN MENU>"), std::string::npos) << pty.ScreenText();
    pty.Settle(50);
    ExitFromMenu(pty);
  }
}

// A pause shows what the grid does not hold: what a child wrote, or lines
// said before the first screen. A resize meanwhile repaints nothing until
// the key, or it would wipe what the pause is there to show.
TEST(FailuresShown, AResizeDuringAPauseKeepsWhatItShowsUntilTheKey) {
  struct Case {
    const char* name;
    bool answers;                    // the terminal answers the cursor question
    bool missing_drive;              // a drive mapping that names no directory: the early pause
    std::vector<std::string> shown;  // on the screen through the resizes
    const char* after_key;           // what the key leads to
  };
  const Case cases[] = {
      {"failed launch",
       true,
       false,
       {"WCFILE here", "WCFILE.EXE ended with status 3", std::string(kReturnToMenu)},
       "Enter your selection...?"},
      {"failed launch, silent terminal",
       false,
       false,
       {"WCFILE here", "WCFILE.EXE ended with status 3", std::string(kReturnToMenu)},
       "Enter your selection...?"},
      {"early lines",
       true,
       true,
       {"is not a directory; D: is not a drive", "Press any key to continue"},
       "Please enter your WC HOME directory:"},
  };
  for (const Case& c : cases) {
    BbsTree bbs("#!/bin/sh\necho 'WCFILE here'\nexit 3\n");
    std::vector<std::string> env = bbs.Environment();
    if (c.missing_drive) SetValue(env, "KALDOREX_DRIVE_D", bbs.tmp.path() + "/srv/none");
    PtySession pty;
    pty.SetAnswerReports(c.answers);
    pty.Start(env, "/");
    if (!c.missing_drive) {
      GoToMenu(pty);
      pty.Type("5\r");
    }
    ASSERT_TRUE(pty.WaitForText(c.shown.back())) << c.name << "\n" << pty.ScreenText();
    pty.Settle(100);
    for (const auto& [cols, rows] : {std::pair{100, 30}, std::pair{80, 25}}) {
      pty.Resize(cols, rows);
      pty.Settle(300);
    }
    const std::string flat = FlatScreen(pty);
    for (const std::string& text : c.shown) {
      EXPECT_NE(flat.find(text), std::string::npos) << c.name << ": [" << text << "] gone\n" << pty.ScreenText();
    }
    pty.Type("k");
    ASSERT_TRUE(pty.WaitForText(c.after_key)) << c.name << "\n" << pty.ScreenText();
    pty.Signal(SIGTERM);
    EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGTERM)) << c.name;
    EXPECT_TRUE(pty.TermiosUnchanged()) << c.name;
  }
}

// With standard input and output redirected the program writes exactly the
// bytes it wrote before failures were shown on the terminal: the fixture is
// the transcript of that program (the date masked).
TEST(FailuresShown, RedirectedStreamsGetTheSameBytesAsBefore) {
  FailingBbs bbs;
  const std::string answers = bbs.tmp.path() + "/answers";
  std::ofstream(answers) << "WC30\rC:\rkkk9\r5\r8\r6\r0\rk";
  const std::string transcript = bbs.tmp.path() + "/transcript";
  PtySession pty;
  pty.SetChildSetup([transcript] {
    const int fd = ::open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
  });
  pty.Start(bbs.Environment(), "/", answers);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0)) << pty.ScreenText();
  EXPECT_EQ(pty.output().find(kReturnToMenu), std::string::npos);
  const std::string date = "[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]";
  const std::string got = std::regex_replace(ReadFile(transcript), std::regex(date), "MM-DD-YYYY");
  const std::string fixture = std::string(KX_FIXTURE_DIR) + "/failed_launches_redirected.out";
  if (std::getenv("KALDOREX_UPDATE_FIXTURES")) std::ofstream(fixture, std::ios::binary) << got;
  const std::string want = ReadFile(fixture);
  ASSERT_FALSE(want.empty()) << "no fixture " << fixture << " (set KALDOREX_UPDATE_FIXTURES=1 to write it)";
  EXPECT_EQ(got, want);
}

// The set-up screen at the key pause, as an 80x25 window shows it.
std::string KeyPauseScreen(const BbsTree& bbs) {
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  AnswerSetup(pty);
  return pty.ScreenText();
}

TEST(FailuresShown, AWindowTooSmallShowsOnlyItsSizeUntilTheScreenFits) {
  BbsTree bbs;
  PtySession pty(60, 20);
  pty.Start(bbs.Environment(), "/");
  // Broken at a blank within the 60 columns; nothing else shows.
  const std::string only_the_notice =
      "KALDOREX needs a window of at least 80x24; this one is\n60x20.\n" + std::string(18, '\n');
  ASSERT_TRUE(pty.WaitForText("60x20.")) << pty.ScreenText();
  pty.Settle(300);
  EXPECT_EQ(pty.ScreenText(), only_the_notice);
  EXPECT_FALSE(pty.CursorVisible());
  // The set-up dialogue goes on unseen: the answers typed now are kept.
  pty.Type("WC30\r");
  pty.Settle(300);
  pty.Type("C:\r");
  pty.Settle(300);
  EXPECT_EQ(pty.ScreenText(), only_the_notice);
  pty.Resize(80, 25);
  ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
  pty.Settle(100);
  EXPECT_EQ(pty.ScreenText(), KeyPauseScreen(bbs));
  PassToMenu(pty);
  ExitFromMenu(pty);
}

TEST(FailuresShown, AWindowOf80x24ShowsRows1To24OfTheScreen) {
  BbsTree bbs;
  PtySession pty(80, 24);
  pty.Start(bbs.Environment(), "/");
  AnswerSetup(pty);
  std::string rows_1_to_24 = KeyPauseScreen(bbs);
  rows_1_to_24.pop_back();  // row 25's line end
  EXPECT_EQ(pty.ScreenText(), rows_1_to_24);
  PassToMenu(pty);
  ExitFromMenu(pty);
}

// The screen a window falls short of: the 80x25 one, or the 40x25 one the
// size rules give a window of 40 columns. The notice is broken at blanks
// within the window, its words whole, and shows as many lines as fit.
// Ctrl+C and SIGTERM end as ever.
TEST(FailuresShown, AWindowTooSmallSaysWhatItNeedsInLinesThatFitAndStillEnds) {
  struct Case {
    int cols;
    int rows;
    std::vector<std::string> shown;  // its rows from the first
    bool by_ctrl_c;
  };
  const Case cases[] = {
      {79, 30, {"KALDOREX needs a window of at least 80x24; this one is 79x30.", ""}, false},
      {40, 10, {"KALDOREX needs a window of at least", "40x24; this one is 40x10.", ""}, true},
      {40, 12, {"KALDOREX needs a window of at least", "40x24; this one is 40x12.", ""}, false},
      {60, 20, {"KALDOREX needs a window of at least 80x24; this one is", "60x20.", ""}, true},
      {12, 3, {"KALDOREX", "needs a", "window of at"}, false},
  };
  for (const Case& c : cases) {
    BbsTree bbs;
    PtySession pty(c.cols, c.rows);
    pty.Start(bbs.Environment(), "/");
    ASSERT_TRUE(pty.WaitForText(c.shown.front())) << pty.ScreenText();
    pty.Settle(100);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(pty.Row(static_cast<int>(i) + 1), c.shown[i]) << c.cols << "x" << c.rows << "\n" << pty.ScreenText();
    }
    if (c.by_ctrl_c) {
      pty.Type(test::keys::kCtrlC);
      pty.Settle(500);  // the return prompt's pause, unseen
      pty.Type("x");
      EXPECT_TRUE(ExitedWith(pty.WaitExit(), kStatusAfterBreak)) << c.cols << "x" << c.rows;
    } else {
      pty.Signal(SIGTERM);
      EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGTERM)) << c.cols << "x" << c.rows;
    }
    EXPECT_TRUE(pty.TermiosUnchanged());
  }
}

TEST(FailuresShown, ASigwinchOfTheSizeAlreadyPaintedSendsNothing) {
  BbsTree bbs;
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  GoToMenu(pty);
  pty.Settle(100);
  // What a digit and its Backspace cost at the prompt, then the same after
  // a SIGWINCH that changed nothing: the keys show when the signal was taken.
  const auto bytes_of_a_digit = [&pty] {
    const std::size_t before = pty.output().size();
    pty.Type("7");
    EXPECT_TRUE(pty.WaitForText("Enter your selection...? 7")) << pty.ScreenText();
    pty.Type("\x7f");
    EXPECT_TRUE(pty.WaitUntil([&pty] {
      return pty.ScreenText().find("Enter your selection...? 7") == std::string::npos;
    })) << pty.ScreenText();
    pty.Settle(100);
    return pty.output().substr(before);
  };
  const std::string plain = bytes_of_a_digit();
  pty.Signal(SIGWINCH);
  const std::string after_sigwinch = bytes_of_a_digit();
  EXPECT_EQ(after_sigwinch.size(), plain.size())
      << "the SIGWINCH sent " << after_sigwinch.size() - plain.size() << " bytes";
  EXPECT_EQ(after_sigwinch, plain);
  ExitFromMenu(pty);
}

TEST(FailuresShown, ADriveMappingThatNamesNoDirectoryIsSaidAtStartAndIsNoDrive) {
  TempDir tmp;
  const std::string missing = tmp.path() + "/srv/bbz";
  fs::create_directories(tmp.path() + "/d");
  fs::create_directories(tmp.path() + "/home");
  auto env = BaseEnvironment(tmp.path() + "/home");
  env.push_back("KALDOREX_DRIVE_C=" + missing);
  env.push_back("KALDOREX_DRIVE_D=" + tmp.path() + "/d");
  PtySession pty;
  pty.Start(env, "/");
  // Standard error is the terminal here: the line comes before the first
  // screen, which waits for a key to show.
  ASSERT_TRUE(pty.WaitForText("Press any key to continue")) << pty.ScreenText();
  const std::string line = "kaldorex: KALDOREX_DRIVE_C=" + missing + " is not a directory; C: is not a drive\r\n";
  EXPECT_EQ(pty.output().substr(0, line.size()), line);
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Please enter your WC HOME directory:")) << pty.ScreenText();
  pty.Type("WC30\r");
  ASSERT_TRUE(pty.WaitForText("Please enter the drive letter WC is on:")) << pty.ScreenText();
  pty.Type("C:\r");
  ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
  pty.Settle(50);
  PassToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << pty.ScreenText();
  EXPECT_NE(pty.ScreenText().find("Invalid drive specification"), std::string::npos) << pty.ScreenText();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle(50);
  ExitFromMenu(pty);
}

// Standard input from a pipe: the bytes written into it, then its end.
std::function<void()> StdinFromPipe(std::string bytes) {
  return [bytes] {
    int ends[2];
    if (::pipe(ends) != 0) _exit(125);
    if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(125);
    ::close(ends[1]);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  };
}

TEST(FailuresShown, Byte0x7FIsACharacterFromAPipeAndBackspaceFromTheTerminal) {
  struct Case {
    bool from_pipe;
    const char* home_directory;  // the home answer "AB", 0x7F, "C" makes
  };
  const Case cases[] = {{true,
                         "AB\x7F"
                         "C"},
                        {false, "AC"}};
  for (const Case& c : cases) {
    BbsTree bbs;
    const std::string home = bbs.drive + "/" + c.home_directory;
    fs::create_directories(home);
    WriteExecutable(home + "/WCFILE", "#!/bin/sh\npwd > '" + bbs.marker + "'\n");
    PtySession pty;
    if (c.from_pipe)
      pty.SetChildSetup(
          StdinFromPipe("AB\x7F"
                        "C\rC:\rkkk5\r0\rk"));
    pty.Start(bbs.Environment(), "/");
    if (!c.from_pipe) {
      GoToMenu(pty,
               "AB\x7F"
               "C");
      pty.Type("5\r");
    }
    ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << c.home_directory << "\n" << pty.ScreenText();
    EXPECT_EQ(ReadFile(bbs.marker), home + "\n");
    if (c.from_pipe) {
      // Echoed as its glyph, the house of code page 437. The echo went out
      // before the utility started, but on a busy machine the harness may
      // not have read that far yet when the marker appears: waited for.
      EXPECT_TRUE(pty.WaitForOutput("AB\u2302C")) << pty.ScreenText();
      EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0));
    } else {
      ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
      pty.Settle(50);
      ExitFromMenu(pty);
    }
  }
}

}  // namespace
}  // namespace kx::e2e
