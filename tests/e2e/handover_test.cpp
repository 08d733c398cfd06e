// SPDX-License-Identifier: MIT
// Handing the terminal and standard input to children and taking them back:
// input shared with a utility, keys typed across a child, the settings a
// child leaves, a terminal that never answers, and the shells.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "e2e/e2e_common.hpp"
#include "support/cursor_report.hpp"
#include "support/installed.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

using test::keys::kCtrlD;

// Drive C: with the BBS in WC30; WCFILE (selection 5) is the script given.
struct Bbs : BbsTree {
  explicit Bbs(const std::string& wcfile = "#!/bin/sh\n") : BbsTree(wcfile) {}
};

TEST(Handover, AUtilityReadsItsLineOfRedirectedInputFromAFileAndFromAPipe) {
  for (const bool from_pipe : {false, true}) {
    Bbs bbs;
    WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nread line\necho \"[$line]\" > '" + bbs.marker + "'\n");
    const std::string script = "WC30\nC:\nkta5\nLINE\n0\ne";
    const std::string file = bbs.tmp.path() + "/answers";
    std::ofstream(file) << script;
    PtySession pty;
    if (from_pipe) {
      pty.SetChildSetup([script] {
        int p[2];
        if (::pipe(p) != 0) _exit(125);
        const ssize_t ignored = ::write(p[1], script.data(), script.size());
        (void)ignored;
        ::close(p[1]);
        ::dup2(p[0], STDIN_FILENO);
        ::close(p[0]);
      });
      pty.Start(bbs.Environment());
    } else {
      pty.Start(bbs.Environment(), "", file);
    }
    const auto status = pty.WaitExit(10000);
    EXPECT_TRUE(ExitedWith(status, 0)) << (from_pipe ? "pipe " : "file ") << status.value_or(-1) << "\n"
                                       << pty.ScreenText();
    EXPECT_EQ(ReadFile(bbs.marker), "[LINE]\n") << (from_pipe ? "pipe" : "file");
    EXPECT_TRUE(pty.TermiosUnchanged());
  }
}

TEST(Handover, WhatTheProgramLeavesOfARedirectedFileStaysForTheNextReader) {
  Bbs bbs;
  const std::string file = bbs.tmp.path() + "/answers";
  std::ofstream(file) << "WC30\nC:\nkta0\neREST OF THE SCRIPT\n";
  const std::string rest = bbs.tmp.path() + "/rest";
  PtySession pty;
  // As `{ kaldorex; cat > rest; } < answers` would: the reader after the
  // program shares its standard input.
  pty.SetChildSetup([rest] {
    const pid_t program = ::fork();
    if (program == 0) return;
    int status = 0;
    ::waitpid(program, &status, 0);
    std::string left;
    char buffer[256];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
      left.append(buffer, static_cast<std::size_t>(n));
    std::ofstream(rest) << left;
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  });
  pty.Start(bbs.Environment(), "", file);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(10000), 0)) << pty.ScreenText();
  EXPECT_EQ(ReadFile(rest), "REST OF THE SCRIPT\n");
}

TEST(Handover, AKeyWaitTakesTheLfOfACrLfPairInRedirectedInput) {
  Bbs bbs;
  const std::string file = bbs.tmp.path() + "/answers";
  // The LF after C: answers the key pause, t and a the title screens, 11
  // is not available and the LF after it ends that screen's key wait; the
  // LF after 0 answers the exit screen.
  std::ofstream(file) << "WC30\r\nC:\r\nta11\r\n0\r\n";
  PtySession pty;
  pty.Start(bbs.Environment(), "", file);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(10000), 0)) << pty.ScreenText();
  EXPECT_NE(pty.output().find("OPTION NOT AVAILABLE!"), std::string::npos) << pty.ScreenText();
  EXPECT_NE(pty.ScreenText().find("Press any key to EXIT"), std::string::npos) << pty.ScreenText();
}

TEST(Handover, KeysTypedRightAfterTheSelectionReachTheUtility) {
  Bbs bbs;
  WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\nread line\necho \"[$line]\" > '" + bbs.marker + "'\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\rhello\r");  // one burst
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  EXPECT_EQ(ReadFile(bbs.marker), "[hello]\n");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

TEST(Handover, AnEnterTypedWhileAUtilityRunsIsAnEnterAfterIt) {
  Bbs bbs("#!/bin/sh\nsleep 1\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_FALSE(WaitForProcess(pty, "sleep 1").empty()) << "the utility never ran\n" << pty.ScreenText();
  pty.Type("11\r");  // the utility does not read it: the menu does, after it
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << pty.ScreenText();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

TEST(Handover, TheSettingsAChildLeavesAreKeptOnlyWhenTheyAreALineModeWithEcho) {
  struct Case {
    const char* name;
    const char* script;
    bool erase_is_ctrl_h;  // the child's stty stays the operator's
  };
  const Case cases[] = {
      {"raw, ended normally", "#!/bin/sh\nstty raw -echo\nexit 0\n", false},
      {"raw, killed", "#!/bin/sh\nstty raw -echo\nkill -KILL $$\n", false},
      {"erase changed, ended normally", "#!/bin/sh\nstty erase ^H\n", true},
      {"erase changed, killed", "#!/bin/sh\nstty erase ^H\nkill -KILL $$\n", false},
  };
  for (const Case& c : cases) {
    Bbs bbs(c.script);
    PtySession pty;
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    pty.Type("5\r");
    pty.Settle(300);
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << c.name << "\n" << pty.ScreenText();
    pty.Settle();
    pty.Type("0\r");
    ASSERT_TRUE(pty.WaitForText("Press any key to EXIT")) << c.name;
    pty.Settle();
    pty.Type("k");
    EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0)) << c.name;
    const termios after = pty.CurrentTermios();
    if (c.erase_is_ctrl_h) {
      EXPECT_EQ(after.c_cc[VERASE], 8) << c.name;
    } else {
      EXPECT_TRUE(pty.TermiosUnchanged()) << c.name;
    }
    EXPECT_TRUE((after.c_lflag & ICANON) && (after.c_lflag & ECHO)) << c.name;
  }
}

TEST(Handover, ATerminalThatNeverAnswersIsAskedOnce) {
  Bbs bbs;
  PtySession pty;
  pty.SetAnswerReports(false);
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  for (int i = 0; i < 3; ++i) {
    const std::size_t launch = pty.output().size();
    pty.Type("5\r");
    ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << pty.ScreenText();
    pty.Settle(400);
  }
  EXPECT_LE(Count(pty.output(), test::kCursorQuery), 1u);
  ExitFromMenu(pty);
}

// Each shell reads the user's own start-up file (it sets the prompt), and
// EXIT, exit and Ctrl+D each come back to the menu, whose next launch
// starts where the shell was left.
TEST(Handover, EveryShellReadsTheUsersStartUpFileAndComesBackEachWay) {
  struct Shell {
    const char* path;
    const char* rc_file;  // below HOME
    const char* rc_text;
  };
  const Shell shells[] = {
      {"/bin/bash", ".bashrc", "PS1='rc$ '\n"},
      {"/bin/dash", ".shrc", "PS1='rc$ '\n"},
      {"/usr/bin/zsh", ".zshrc", "PS1='rc$ '\n"},
      {"/usr/bin/fish", ".config/fish/config.fish", "function fish_prompt; echo -n 'rc$ '; end\n"},
  };
  for (const Shell& shell : shells) {
    if (!test::Installed(shell.path)) continue;
    Bbs bbs;
    fs::create_directories(fs::path(bbs.home + "/" + shell.rc_file).parent_path());
    std::ofstream(bbs.home + "/" + shell.rc_file) << shell.rc_text;
    auto env = bbs.Environment();
    SetValue(env, "SHELL", shell.path);
    env.push_back("ENV=" + bbs.home + "/.shrc");
    const std::string where1 = bbs.tmp.path() + "/where1";
    const std::string where2 = bbs.tmp.path() + "/where2";
    PtySession pty;
    pty.Start(env, bbs.tmp.path());
    GoToMenu(pty);
    const std::size_t launch = pty.output().size();
    pty.Type("5\r");  // into the BBS's directory
    ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << shell.path << "\n" << pty.ScreenText();
    pty.Settle(100);
    struct Drop {
      std::string commands;
      const char* leave;
    };
    const Drop drops[] = {{"cd SUB", "EXIT\r"}, {"pwd > " + where1 + "; cd ..", "exit\r"}, {"pwd > " + where2, kCtrlD}};
    for (const Drop& drop : drops) {
      ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << shell.path << "\n" << pty.ScreenText();
      pty.Settle(100);
      pty.Type("10\r");
      ASSERT_TRUE(pty.WaitForText("rc$")) << shell.path << ": the user's start-up file\n" << pty.ScreenText();
      pty.Settle(100);
      pty.Type(drop.commands + "\r");
      pty.Settle(200);
      pty.Type(drop.leave);
      ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << shell.path << " " << drop.leave << "\n" << pty.ScreenText();
    }
    EXPECT_EQ(ReadFile(where1), bbs.drive + "/WC30/SUB\n") << shell.path;
    EXPECT_EQ(ReadFile(where2), bbs.drive + "/WC30\n") << shell.path;
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?"));
    pty.Settle();
    ExitFromMenu(pty);
  }
}

// A SHELL without a slash is looked up along PATH, as execvp would, never
// taken from the BBS directory a launch made current; one that names
// nothing runnable starts /bin/sh after one line that says so.
TEST(Handover, ARelativeShellIsFoundAlongPathOrFallsBackToBinSh) {
  struct Case {
    const char* shell;
    const char* said;  // the line before the shell's prompt, or ""
  };
  const Case cases[] = {{"bash", ""},
                        {"kx-no-such-shell", "SHELL=kx-no-such-shell: no such program; /bin/sh starts instead"}};
  for (const Case& c : cases) {
    Bbs bbs;
    WriteExecutable(bbs.drive + "/WC30/" + c.shell, "#!/bin/sh\necho planted > '" + bbs.marker + "'\n");
    std::ofstream(bbs.home + "/.bashrc") << "PS1='rc$ '\n";
    auto env = bbs.Environment();
    SetValue(env, "SHELL", c.shell);
    env.push_back("PS1=rc$ ");  // for /bin/sh
    PtySession pty;
    pty.Start(env);
    GoToMenu(pty);
    const std::size_t launch = pty.output().size();
    pty.Type("5\r");  // into the BBS's directory
    ASSERT_TRUE(WaitForMenuAfter(pty, launch)) << pty.ScreenText();
    pty.Settle(300);
    pty.Type("10\r");
    const bool prompt = pty.WaitForText("rc$");
    EXPECT_FALSE(fs::exists(bbs.marker)) << c.shell << ": the BBS directory's program ran as the shell";
    ASSERT_TRUE(prompt) << c.shell << "\n" << pty.ScreenText();
    if (*c.said != '\0') {
      EXPECT_NE(pty.ScreenText().find(c.said), std::string::npos) << pty.ScreenText();
    }
    pty.Type("EXIT\r");
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << c.shell << "\n" << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
}

// With standard input redirected, the shell drop still starts the shell
// as with a terminal: it reads the user's start-up file, EXIT leaves it and
// its last directory comes back; the rest of the file stays for the menu.
TEST(Handover, AShellDropFromRedirectedInputReadsTheStartUpFileAndReportsItsDirectory) {
  struct Shell {
    const char* path;
    const char* rc_file;  // below HOME
  };
  const Shell shells[] = {{"/bin/bash", ".bashrc"}, {"/usr/bin/zsh", ".zshrc"}};
  for (const Shell& shell : shells) {
    if (!test::Installed(shell.path)) continue;
    Bbs bbs;
    std::ofstream(bbs.home + "/" + shell.rc_file) << "echo read > '" << bbs.marker << "'\n";
    const std::string cwd_file = bbs.tmp.path() + "/final-directory";
    auto env = bbs.Environment();
    SetValue(env, "SHELL", shell.path);
    env.push_back("KALDOREX_CWD_FILE=" + cwd_file);
    const std::string answers = bbs.tmp.path() + "/answers";
    std::ofstream(answers) << "WC30\nC:\nkta5\n10\ncd SUB\nEXIT\n0\ne";
    PtySession pty;
    pty.Start(env, "", answers);
    EXPECT_TRUE(ExitedWith(pty.WaitExit(10000), 0)) << shell.path << "\n" << pty.ScreenText();
    EXPECT_EQ(ReadFile(bbs.marker), "read\n") << shell.path << ": the user's start-up file";
    EXPECT_EQ(ReadFile(cwd_file), bbs.drive + "/WC30/SUB") << shell.path << ": the shell's last directory";
  }
}

}  // namespace
}  // namespace kx::e2e
