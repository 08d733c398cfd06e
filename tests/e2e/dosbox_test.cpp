// SPDX-License-Identifier: MIT
// Real DOS programs through real DOSBox, headless.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/e2e_common.hpp"
#include "platform/posix/launcher.hpp"
#include "support/fake_terminal_lender.hpp"
#include "system/interpreter.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

bool HaveDosbox() { return std::string(KX_DOS_PROBE).size() > 0 && fs::exists("/usr/bin/dosbox"); }

// Drive C: with the BBS in `bbs_name` (WC30 unless told), holding the probe
// as its utilities.
struct DosTree {
  explicit DosTree(const std::string& bbs_name = "WC30") : wc30(drive + "/" + bbs_name) {
    fs::create_directories(wc30);
    fs::create_directories(home);
    for (const char* name : {"WCFILE.EXE", "WCRENUM.EXE"}) fs::copy_file(KX_DOS_PROBE, wc30 + "/" + name);
  }
  std::vector<std::string> Environment() const {
    auto env = BaseEnvironment(home);
    env.insert(env.end(), {"KALDOREX_DRIVE_C=" + drive, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                           "KALDOREX_CWD_FILE=" + cwd_file});
    return env;
  }
  // What the probe wrote: its drive and directory, then its command tail.
  std::string TakeResult(PtySession& pty) const {
    const std::string result = wc30 + "/RESULT.TXT";
    pty.WaitUntil([&] { return fs::exists(result); }, 20000);
    pty.Settle(50);
    std::string text = ReadFile(result);
    fs::remove(result);
    return text;
  }
  TempDir tmp;
  std::string drive = tmp.path() + "/c";
  std::string wc30;
  std::string home = tmp.path() + "/home";
  std::string cwd_file = tmp.path() + "/final-directory";
};

// A home directory whose name is no DOS name (a blank in it) is reached by
// the short name DOSBox gives it: its shell would split "C:\W C\WCFILE.EXE"
// and run C:\W.BAT, which never comes back to the EXIT after it.
TEST(Dosbox, TheMenuRunsDosUtilitiesInTheHomeDirectory) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox or nasm is not installed";
  struct Case {
    const char* home;
    const char* inside_dosbox;  // the directory the utility finds itself in
  };
  for (const Case& c : {Case{"WC30", "C:\\WC30"}, Case{"W C", "C:\\WC~1"}}) {
    DosTree tree(c.home);
    std::ofstream(tree.drive + "/W.BAT") << "@ECHO OFF\r\nECHO the wrong batch file\r\n";
    PtySession pty;
    pty.Start(tree.Environment(), "/");
    GoToMenu(pty, c.home);
    pty.Type("5\r");
    EXPECT_EQ(tree.TakeResult(pty), std::string(c.inside_dosbox) + "\r\n\r\n") << c.home;
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << c.home << "\n" << pty.ScreenText();
    pty.Settle();
    pty.Type("7\r");
    EXPECT_EQ(tree.TakeResult(pty), std::string(c.inside_dosbox) + "\r\n -A\r\n") << c.home;
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << c.home << "\n" << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
    // Left for the calling shell: the directory the program ended in.
    EXPECT_EQ(ReadFile(tree.cwd_file), tree.wc30);
  }
}

TEST(Dosbox, ABatchFileRunsAndComesBack) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox or nasm is not installed";
  for (const char* bbs_name : {"WC30", "W C"}) {
    DosTree tree(bbs_name);
    std::ofstream(tree.wc30 + "/RUN.BAT") << "@ECHO OFF\r\nWCFILE.EXE FROM BATCH\r\n";
    const auto env = tree.Environment();
    platform::PosixLauncher launcher;
    system::Interpreter interp(system::DriveMap::FromEnvironment(env), tree.wc30, launcher, env);
    test::FakeTerminalLender lender;
    interp.Execute("RUN", lender);
    const std::string inside_dosbox = bbs_name == std::string("W C") ? "C:\\WC~1" : "C:\\WC30";
    EXPECT_EQ(ReadFile(tree.wc30 + "/RESULT.TXT"), inside_dosbox + "\r\n FROM BATCH\r\n") << bbs_name;
  }
}

// A DOS program that never ends: SIGTERM ends the program by that signal,
// and DOSBox with it, as every other child.
TEST(Dosbox, SigtermEndsTheProgramAndADosboxThatDoesNotEnd) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox or nasm is not installed";
  DosTree tree;
  // Creates STARTED in the current directory, then loops for ever: mov ah,3Ch;
  // xor cx,cx; mov dx,name; int 21h; jmp $; name db 'STARTED',0.
  const char endless[] =
      "\xB4\x3C\x31\xC9\xBA\x0B\x01\xCD\x21\xEB\xFE"
      "STARTED";
  std::ofstream(tree.wc30 + "/WCFILE.EXE", std::ios::trunc).write(endless, sizeof endless);
  PtySession pty;
  pty.Start(tree.Environment(), "/");
  GoToMenu(pty);
  pty.Type("5\r");
  pty.WaitUntil([&] { return fs::exists(tree.wc30 + "/STARTED"); }, 20000);
  ASSERT_TRUE(fs::exists(tree.wc30 + "/STARTED")) << "the endless program did not start\n" << pty.ScreenText();
  ASSERT_FALSE(ProcessesWith(pty, "MOUNT C \"" + tree.drive + "\"").empty());
  pty.Signal(SIGTERM);
  EXPECT_TRUE(KilledBy(pty.WaitExit(), SIGTERM)) << pty.ScreenText();
  // DOSBox has the tree's path in its command line.
  EXPECT_TRUE(pty.WaitUntil([&] { return ProcessesWith(pty, tree.tmp.path()).empty(); })) << "DOSBox is left running";
  EXPECT_TRUE(pty.TermiosUnchanged());
}

}  // namespace
}  // namespace kx::e2e
