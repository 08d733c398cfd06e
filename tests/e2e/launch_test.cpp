// SPDX-License-Identifier: MIT
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

// Drives the menu in a pseudo-terminal and checks what a selection starts, where and with which
// arguments, and what happens when nothing can be started. The table feeds both sides: Bbs writes
// one script per entry, and the first test types each selection and compares the log line that the
// script appended. The later tests remove a script, fill PATH or name a missing interpreter.
struct Utility {
  const char* selection;
  const char* name;
  const char* args;
};

constexpr Utility kUtilities[] = {
    {"1", "MAKEWILD", ""}, {"2", "MAKEQUES", ""},  {"3", "MKWCTEXT", ""}, {"4", "WCDRAW", ""}, {"5", "WCFILE", ""},
    {"6", "WCMODEM", ""},  {"7", "WCRENUM", "-A"}, {"8", "WCREPAIR", ""}, {"9", "WCPRO", ""},
};

// Drive C: is a temporary tree with the BBS in WC30, where host scripts
// stand in for the utilities and record where and how they were started.
struct Bbs : BbsTree {
  // The base class and the initializer of log have run before this body, so drive and log are
  // already set, although log is declared further down.
  Bbs() {
    for (const Utility& u : kUtilities) {
      WriteExecutable(drive + "/WC30/" + u.name, "#!/bin/sh\necho \"$(basename \"$0\") $(pwd) $*\" >> '" + log + "'\n");
    }
  }
  // Before the first launch there is no log; ReadFile then gives an empty text and the list is
  // empty.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::stringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool WaitForLogLines(PtySession& pty, std::size_t count) const {
    return pty.WaitUntil([&] { return LogLines().size() >= count; });
  }

  std::string log = tmp.path() + "/started.log";
};

TEST(Launch, EverySelectionStartsItsUtilityInTheHomeDirectory) {
  Bbs bbs;
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  GoToMenu(pty);
  std::size_t expected = 0;
  for (const Utility& u : kUtilities) {
    const std::size_t launch = pty.output().size();
    pty.Type(std::string(u.selection) + "\r");
    ++expected;
    ASSERT_TRUE(bbs.WaitForLogLines(pty, expected)) << "selection " << u.selection << "\n" << pty.ScreenText();
    const std::string line = bbs.LogLines().back();
    EXPECT_EQ(line, std::string(u.name) + " " + bbs.drive + "/WC30 " + u.args) << "selection " << u.selection;
    ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << pty.ScreenText();
    pty.Settle(50);
  }
  ExitFromMenu(pty);
}

TEST(Launch, DropToDosKeepsTheShellsDirectoryForTheNextDrop) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "bash is not installed";
  Bbs bbs;
  auto env = bbs.Environment();
  SetValue(env, "SHELL", "/bin/bash");
  std::ofstream(bbs.home + "/.bashrc") << "PS1='shell$ '\n";  // the system's start-up file sets one too
  PtySession pty;
  pty.Start(env, "/");
  GoToMenu(pty);
  const std::size_t launch = pty.output().size();
  pty.Type("5\r");  // a launch first: the drive and directory become the BBS's
  ASSERT_TRUE(bbs.WaitForLogLines(pty, 1));
  ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << pty.ScreenText();
  pty.Settle(50);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("Type EXIT to return to KALDOREX!")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  pty.Type("cd SUB\r");
  pty.Type("EXIT\r");
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?"));
  pty.Settle(50);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  const std::string where = bbs.tmp.path() + "/where";
  pty.Type("pwd > '" + where + "'; exit\r");
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << pty.ScreenText();
  EXPECT_EQ(ReadFile(where), bbs.drive + "/WC30/SUB\n");
  pty.Settle(50);
  ExitFromMenu(pty);
}

TEST(Launch, AMissingUtilityIsTheInterpretersMessageAndTheMenuComesBack) {
  Bbs bbs;
  fs::remove(bbs.drive + "/WC30/WCPRO");
  PtySession pty;
  pty.Start(bbs.Environment(), "/");
  GoToMenu(pty);
  const std::size_t before = pty.output().size();
  pty.Type("9\r");
  // On a terminal the message stays until a key is pressed; the menu is drawn again after it.
  ASSERT_TRUE(pty.WaitForText("Press any key to return to the menu")) << pty.ScreenText();
  // The search begins at the output size taken before the selection, so earlier text cannot match.
  const std::size_t message = pty.output().find("Bad command or file name", before);
  ASSERT_NE(message, std::string::npos);
  pty.Type("k");
  // The menu was already drawn once before the launch; only a drawing after the message counts as
  // its return.
  pty.WaitUntil([&] { return pty.output().find("<MAIN MENU>", message) != std::string::npos; }, 5000);
  EXPECT_NE(pty.output().find("<MAIN MENU>", message), std::string::npos);
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
}

TEST(Launch, SigtermEndsALongPathSearchForAMissingUtility) {
  Bbs bbs;
  fs::remove(bbs.drive + "/WC30/WCPRO");
  // 4,000 PATH entries, each its own name for /usr/bin: a search that does
  // not find WCPRO scans every one of them, seconds of work.
  fs::create_directories(bbs.tmp.path() + "/p");
  std::string path;
  for (int i = 0; i < 4000; ++i) {
    fs::create_directory_symlink("/usr/bin", bbs.tmp.path() + "/p/" + std::to_string(i));
    // Builds p/0:p/1: and so on up to p/3999, just under 27 KB, relative to the directory given to
    // Start.
    path += (i ? ":p/" : "p/") + std::to_string(i);
  }
  auto env = bbs.Environment();
  SetValue(env, "PATH", path);
  PtySession pty;
  pty.Start(env, bbs.tmp.path());
  GoToMenu(pty);
  const std::size_t before = pty.output().size();
  pty.Type("9\r");
  pty.Settle(300, 300);
  // Without this check, a search that had already ended would let the test go on with no search
  // for the signal to interrupt.
  ASSERT_EQ(pty.output().find("Bad command or file name", before), std::string::npos) << "the search is still going";
  pty.Signal(SIGTERM);
  const auto status = pty.WaitExit(3000);
  EXPECT_TRUE(KilledBy(status, SIGTERM)) << status.value_or(-1);
  EXPECT_EQ(pty.output().find("Bad command or file name", before), std::string::npos);
  // No status means that the program outlived the 3 seconds; it is killed and waited for, so that
  // a failed test leaves no process searching.
  if (!status) pty.Signal(SIGKILL);
  pty.WaitExit(10000);
}

TEST(Launch, ComspecNamingNoFileEndsWithTheErrorReport) {
  Bbs bbs;
  auto env = bbs.Environment();
  env.push_back("COMSPEC=" + bbs.tmp.path() + "/NO-SUCH-INTERPRETER");
  PtySession pty;
  pty.Start(env, "/");
  GoToMenu(pty);
  pty.Type("2\r");
  // The text stops before the address itself, which is not compared.
  ASSERT_TRUE(pty.WaitForText("Illegal function call in module KALDOREX at address ")) << pty.ScreenText();
  EndAtReturnPrompt(pty, kStatusAfterError);
}

}  // namespace
}  // namespace kx::e2e
