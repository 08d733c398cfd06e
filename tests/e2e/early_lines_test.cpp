// SPDX-License-Identifier: MIT
// The lines the program writes on standard error before its first screen
// (a drive mapping that names no directory, an unknown TERM, a notice handed
// to it): they stay readable under a pause until a key, unless keys were
// typed ahead, and whatever outside text they quote cannot reach the
// terminal as control bytes.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

constexpr std::string_view kContinue = "Press any key to continue";
constexpr std::string_view kHomeQuestion = "Please enter your WC HOME directory:";

// `text` as an 80-column terminal wraps it and ScreenText shows it (each
// row's trailing blanks cut, a line end after it).
std::string Wrapped(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += 80) {
    std::string row(text.substr(at, 80));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
  }
  return out;
}

// The set-up screen at the key pause after WC30 and C:, with nothing said before it.
std::string PlainKeyPauseScreen(const BbsTree& bbs) {
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  AnswerSetup(pty);
  return pty.ScreenText();
}

struct EarlyLineCase {
  const char* name;
  std::vector<std::string> entries;  // added to (or replacing) the tree's environment
  std::string line;                  // the line that must stay on the screen
};

std::vector<EarlyLineCase> EarlyLineCases(const BbsTree& bbs) {
  const std::string missing = bbs.tmp.path() + "/srv/bbz";
  return {
      {"drive",
       {"KALDOREX_DRIVE_D=" + missing},
       "kaldorex: KALDOREX_DRIVE_D=" + missing + " is not a directory; D: is not a drive"},
      {"TERM",
       {"TERM=xterm-kx-unknown"},
       "kaldorex: TERM=xterm-kx-unknown has no terminfo entry; sending xterm's sequences"},
      {"notice", {"KALDOREX_NOTICE=run.sh: on the demo tree"}, "run.sh: on the demo tree"},
  };
}

TEST(EarlyLines, StayOnTheScreenUnderAPauseUntilAKeyThatNoPromptTakes) {
  BbsTree bbs;
  const std::string plain = PlainKeyPauseScreen(bbs);
  for (const EarlyLineCase& c : EarlyLineCases(bbs)) {
    std::vector<std::string> env = bbs.Environment();
    for (const std::string& entry : c.entries)
      SetValue(env, entry.substr(0, entry.find('=')), entry.substr(entry.find('=') + 1));
    PtySession pty;
    pty.Start(env, "/");
    ASSERT_TRUE(pty.WaitForText(kContinue)) << c.name << "\n" << pty.ScreenText();
    pty.Settle(300);
    // Still there, the pause under the line, and no first screen yet.
    const std::string shown = Wrapped(c.line) + std::string(kContinue) + "\n";
    EXPECT_EQ(pty.ScreenText().substr(0, shown.size()), shown) << c.name;
    EXPECT_EQ(pty.ScreenText().find(kHomeQuestion), std::string::npos) << c.name << "\n" << pty.ScreenText();
    // The key ends the pause and is no answer's: the set-up goes as without the line.
    pty.Type("x");
    AnswerSetup(pty);
    EXPECT_EQ(pty.ScreenText(), plain) << c.name;
    pty.Signal(SIGTERM);
    EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGTERM)) << c.name;
    EXPECT_TRUE(pty.TermiosUnchanged()) << c.name;
  }
}

// Keys typed before the program started are the first prompts' answers, as
// ever: then there is no pause to take one of them.
TEST(EarlyLines, KeysTypedAheadGoToThePromptsAndThenThereIsNoPause) {
  BbsTree bbs;
  const std::string go = bbs.tmp.path() + "/go";
  std::vector<std::string> env = bbs.Environment();
  env.push_back("KALDOREX_DRIVE_D=" + bbs.tmp.path() + "/srv/bbz");
  env.push_back("KX_TEST_GO=" + go);
  PtySession pty;
  // The program starts only once the keys are in the terminal's input.
  pty.SetWrapper({"/bin/sh", "-c", "while [ ! -e \"$KX_TEST_GO\" ]; do sleep 0.05; done; exec \"$0\" \"$@\""});
  pty.Start(env, "/");
  pty.Type("WC30\rC:\r");
  ASSERT_TRUE(pty.WaitForText("C:")) << pty.ScreenText();  // the line mode's echo: the keys are there
  std::ofstream(go) << "go\n";
  ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
  pty.Settle(100);
  EXPECT_EQ(pty.output().find(kContinue), std::string::npos) << pty.ScreenText();
  EXPECT_EQ(pty.ScreenText(), PlainKeyPauseScreen(bbs));
  PassToMenu(pty);
  ExitFromMenu(pty);
}

// Outside text in those lines: control bytes and bytes that are no UTF-8
// show as \xNN, and a value over 200 bytes is cut with "...".
TEST(EarlyLines, OutsideTextInThemReachesTheTerminalOnlyAsVisibleCharacters) {
  BbsTree bbs;
  const std::string long_term(5000, 'T');
  struct Case {
    std::string entry;
    std::string shown;    // in the bytes written
    std::string refused;  // never among them
  };
  const Case cases[] = {
      {"KALDOREX_DRIVE_D=/no\x1b[2J", "kaldorex: KALDOREX_DRIVE_D=/no\\x1b[2J is not a directory; D: is not a drive",
       "/no\x1b[2J"},
      {"TERM=x\x1b]2;OWNED\a", "kaldorex: TERM=x\\x1b]2;OWNED\\x07 has no terminfo entry", "\x1b]2;OWNED"},
      {"TERM=" + long_term, "kaldorex: TERM=" + std::string(200, 'T') + "... has no terminfo entry",
       std::string(201, 'T')},
      {"KALDOREX_DRIVE_E=/bad\xff\xc2\x9b"
       "2J",
       "KALDOREX_DRIVE_E=/bad\\xff\\xc2\\x9b2J is not", "\xc2\x9b"},
  };
  // Standard input is an empty file, so the run ends by itself at the first
  // question, whatever it shows before.
  const std::string no_answers = bbs.tmp.path() + "/none";
  std::ofstream(no_answers).flush();
  for (const Case& c : cases) {
    std::vector<std::string> env = bbs.Environment();
    SetValue(env, c.entry.substr(0, c.entry.find('=')), c.entry.substr(c.entry.find('=') + 1));
    PtySession pty;
    pty.Start(env, "/", no_answers);
    EXPECT_TRUE(pty.WaitExit()) << c.shown;
    EXPECT_NE(pty.output().find(c.shown), std::string::npos) << pty.output().substr(0, 400);
    EXPECT_EQ(pty.output().find(c.refused), std::string::npos) << c.shown;
    EXPECT_TRUE(pty.TermiosUnchanged()) << c.shown;
  }
}

// The notice is the program's to say once: the utilities it starts do not
// get it (a menu started from the shell drop would say it again).
TEST(EarlyLines, TheNoticeIsNotHandedOnToTheUtilities) {
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nenv > '" + bbs.marker + "'\n");
  const std::string answers = bbs.tmp.path() + "/answers";
  std::ofstream(answers) << "WC30\rC:\rkkk5\r0\rk";
  std::vector<std::string> env = bbs.Environment();
  env.push_back("KALDOREX_NOTICE=run.sh: on the demo tree");
  const std::string transcript = bbs.tmp.path() + "/transcript";
  PtySession pty;
  pty.SetChildSetup([transcript] {
    const int fd = ::open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
  });
  pty.Start(env, "/", answers);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0)) << pty.ScreenText();
  EXPECT_NE(pty.output().find("run.sh: on the demo tree\r\n"), std::string::npos) << "said on standard error";
  const std::string seen = ReadFile(bbs.marker);
  ASSERT_NE(seen.find("KALDOREX_DRIVE_C="), std::string::npos) << "WCFILE did not run";
  EXPECT_EQ(seen.find("KALDOREX_NOTICE"), std::string::npos) << seen;
}

}  // namespace
}  // namespace kx::e2e
