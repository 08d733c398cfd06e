// SPDX-License-Identifier: MIT
// The terminal session under the conditions a sysop meets: modes a utility
// leaves set, a crash while they are set, a utility that changes its
// group's priority, and signal keys, keys and pastes typed ahead for a
// utility.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

using test::keys::kCtrlBackslash;
using test::keys::kCtrlC;

// Where the menu's fixed texts stand: rows of "<MAIN MENU>" and of the prompt.
std::pair<int, int> MenuRows(const PtySession& pty) {
  std::pair<int, int> rows{0, 0};
  for (int row = 1; row <= 25; ++row) {
    if (pty.Row(row).find("<MAIN MENU>") != std::string::npos) rows.first = row;
    if (pty.Row(row).find("Enter your selection...?") != std::string::npos) rows.second = row;
  }
  return rows;
}

TEST(Session, AUtilityThatLeavesATerminalModeSetGetsTheMenuBackAsItPaints) {
  struct Case {
    const char* name;
    const char* sequence;  // printf text
  };
  const Case cases[] = {
      {"alternate screen", "\\033[?1049h"},
      {"mouse reports", "\\033[?1000h\\033[?1002h\\033[?1003h\\033[?1006h"},
      {"scroll region", "\\033[5;10r"},
      {"origin mode", "\\033[5;10r\\033[?6h\\033[H"},
      {"line-drawing G0", "\\033(0"},
      {"no autowrap, cursor hidden, keys and paste", "\\033[?7l\\033[?25l\\033[?1h\\033=\\033[?2004h"},
  };
  for (const Case& c : cases) {
    BbsTree bbs(std::string("#!/bin/sh\nprintf '") + c.sequence + "'\n");
    PtySession pty;
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    pty.Settle();
    const auto before = MenuRows(pty);
    const std::size_t start = pty.output().size();
    std::string child_bytes;  // the sequence as printf wrote it
    for (const char* at = c.sequence; *at != '\0';) {
      const bool escape = std::string_view(at).rfind("\\033", 0) == 0;
      child_bytes += escape ? '\x1b' : *at;
      at += escape ? 4 : 1;
    }
    pty.Type("5\r");
    // The utility has written its modes, and the menu is painted again after them.
    ASSERT_TRUE(pty.WaitUntil([&] {
      const std::size_t child = pty.output().find(child_bytes, start);
      return child != std::string::npos && pty.output().find("Enter your selection...?", child) != std::string::npos;
    })) << c.name
        << "\n"
        << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << c.name;
    pty.Settle(300);
    EXPECT_FALSE(pty.AltScreen()) << c.name;
    EXPECT_EQ(pty.MouseMode(), 0) << c.name;
    EXPECT_EQ(MenuRows(pty), before) << c.name << "\n" << pty.ScreenText();
    EXPECT_TRUE(pty.WaitForText("Enter your selection...?", 500)) << c.name << "\n" << pty.ScreenText();
    // What the emulator keeps no property of: the program's own reset follows the child's bytes.
    const std::string after = pty.output().substr(start);
    const std::size_t child = after.find(child_bytes);
    ASSERT_NE(child, std::string::npos) << c.name;
    for (const char* reset : {"\x1b[?2004l", "\x1b[?1l", "\x1b>", "\x1b[?7h", "\x1b(B", "\x1b[r"}) {
      EXPECT_NE(after.find(reset, child), std::string::npos) << c.name << ": " << reset + 1;
    }
    ExitFromMenu(pty);
    EXPECT_FALSE(pty.AltScreen()) << c.name << ": at the end";
    EXPECT_EQ(pty.MouseMode(), 0) << c.name << ": at the end";
    EXPECT_TRUE(pty.CursorVisible()) << c.name << ": at the end";
  }
}

TEST(Session, AProgramThatCrashesWhileAUtilityRunsPutsTheUtilitysModesBack) {
  BbsTree bbs;
  // Modes of the screen and of the line, then it waits with them set.
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/sh\nprintf '\\033[?1049h\\033[?1000h\\033[?25l\\033[5;10r'\nstty raw -echo\n"
                  "echo ready > '" +
                      bbs.marker + "'\nsleep 31\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  // The modes were written before the mark: they are on their way.
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.AltScreen(); }));
  pty.Settle(100);
  pty.Signal(SIGSEGV);
  EXPECT_TRUE(KilledBy(pty.WaitExit(5000), SIGSEGV));
  EXPECT_FALSE(pty.AltScreen());
  EXPECT_EQ(pty.MouseMode(), 0);
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_TRUE(pty.TermiosUnchanged());
}

// DOSBox (priority=higher, the default) changes the priority of its whole
// process group, which is the program's: the program keeps its own.
TEST(Session, AUtilityThatChangesItsGroupsPriorityLeavesTheProgramsAlone) {
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE",
                  "#!/bin/sh\nrenice -n 7 -g \"$(cut -d' ' -f5 /proc/$$/stat)\" >/dev/null\n"
                  "echo reniced > '" +
                      bbs.marker + "'\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  const long before = ProcStatNumber(pty.pid(), 19);
  const std::size_t start = pty.output().size();
  pty.Type("5\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  ASSERT_TRUE(WaitForMenuAfter(pty, start)) << pty.ScreenText();
  pty.Settle(200);
  EXPECT_EQ(ProcStatNumber(pty.pid(), 19), before);
  ExitFromMenu(pty);
}

TEST(Session, ASignalKeyTypedRightAfterTheSelectionReachesTheUtility) {
  for (const char* key : {kCtrlC, kCtrlBackslash}) {
    BbsTree bbs;
    // Run to its end, the utility leaves its mark; an interrupt ends it first.
    WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nsleep 5\necho ran-to-its-end > '" + bbs.marker + "'\n");
    PtySession pty;
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    pty.Type(std::string("5\r") + key);  // one burst
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle(500);
    EXPECT_EQ(pty.ScreenText().find("*Break*"), std::string::npos) << pty.ScreenText();
    ExitFromMenu(pty);  // the program waited for the utility, and goes on
    EXPECT_FALSE(fs::exists(bbs.marker)) << int(key[0]) << ": the utility never had the interrupt";
  }
}

TEST(Session, KeysTypedForAUtilityAreNotLeftForTheShellAfterAnEndSignal) {
  BbsTree bbs("#!/bin/sh\nsleep 30\n");  // reads nothing
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\rtouch PWNED\r");
  const std::vector<pid_t> sleeping = WaitForProcess(pty, "sleep 30");
  ASSERT_FALSE(sleeping.empty()) << pty.ScreenText();
  pty.Signal(SIGTERM);
  EXPECT_TRUE(KilledBy(pty.WaitExit(5000), SIGTERM));
  const std::string unread = pty.TakeUnreadInput();
  EXPECT_EQ(unread.find("PWNED"), std::string::npos) << unread;
  EXPECT_EQ(unread.find('R'), std::string::npos) << "a cursor report is left: " << unread;
  EXPECT_TRUE(pty.TermiosUnchanged());
}

TEST(Session, AFullPasteAfterASelectionReachesTheUtilityAndTheMenuWhole) {
  constexpr int kLines = 300;
  BbsTree bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\ni=0\nwhile [ $i -lt " + std::to_string(kLines) +
                                                  " ]; do read line; echo \"$line\" >> '" + bbs.marker +
                                                  "'; i=$((i+1)); done\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  std::string lines;
  std::string burst = "5\r";
  for (int i = 0; i < kLines; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line%03d", i);
    lines += std::string(line) + "\n";
    burst += std::string(line) + "\r";
  }
  // Then keys for the menu: "not available" and a key, many times, and the
  // end: a key lost or out of order on the way starts something else.
  for (int i = 0; i < 900; ++i) burst += "11\rk";
  burst += "0\r";
  ASSERT_GT(burst.size(), 6000u);
  pty.Type(burst);
  ASSERT_TRUE(pty.WaitForText("Press any key to EXIT", 30000)) << pty.ScreenText();
  pty.Settle();
  pty.Type("k");
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0));
  EXPECT_EQ(ReadFile(bbs.marker), lines);
}

}  // namespace
}  // namespace kx::e2e
