// Real DOS programs through real DOSBox, headless.
#include <filesystem>
#include <fstream>

#include "e2e/e2e_common.hpp"
#include "platform/posix_launcher.hpp"
#include "system/interpreter.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

bool HaveDosbox() { return std::string(KX_DOS_PROBE).size() > 0 && fs::exists("/usr/bin/dosbox"); }

struct DosTree {
  DosTree() {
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
    for (int i = 0; i < 500 && !fs::exists(result); ++i) pty.Settle(20, 40);
    pty.Settle(50);
    std::string text = ReadFile(result);
    fs::remove(result);
    return text;
  }
  TempDir tmp;
  std::string drive = tmp.path() + "/c";
  std::string wc30 = drive + "/WC30";
  std::string home = tmp.path() + "/home";
  std::string cwd_file = tmp.path() + "/final-directory";
};

TEST(Dosbox, TheMenuRunsDosUtilitiesInTheHomeDirectory) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox or nasm is not installed";
  DosTree tree;
  PtySession pty;
  pty.Start(tree.Environment(), "/");
  GoToMenu(pty);
  pty.Type("5\r");
  EXPECT_EQ(tree.TakeResult(pty), "C:\\WC30\r\n\r\n");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  pty.Type("7\r");
  EXPECT_EQ(tree.TakeResult(pty), "C:\\WC30\r\n -A\r\n");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
  // Left for the calling shell: the directory the program ended in.
  EXPECT_EQ(ReadFile(tree.cwd_file), tree.wc30);
}

class NoSession : public system::ChildSession {
 public:
  void HandOver() override {}
};

TEST(Dosbox, ABatchFileRunsAndComesBack) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox or nasm is not installed";
  DosTree tree;
  std::ofstream(tree.wc30 + "/RUN.BAT") << "@ECHO OFF\r\nWCFILE.EXE FROM BATCH\r\n";
  const auto env = tree.Environment();
  platform::PosixLauncher launcher;
  system::Interpreter interp(system::DriveMap::FromEnvironment(env), tree.wc30, launcher, env);
  NoSession session;
  interp.Execute("RUN", session);
  EXPECT_EQ(ReadFile(tree.wc30 + "/RESULT.TXT"), "C:\\WC30\r\n FROM BATCH\r\n");
}

}  // namespace
}  // namespace kx::e2e
