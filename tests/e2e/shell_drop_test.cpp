// SPDX-License-Identifier: MIT
// The shell drop against other users and odd environments: a TMPDIR others
// may write or a relative one, a full disk, KALDOREX_CWD_FILE planted as a
// link, final directories that cannot be entered, dash's ENV forms, the
// user's own exit trap, and the depth a prompt can show.
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "e2e/e2e_common.hpp"
#include "support/installed.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr const char* kPrompt = "rc$";

struct Shell {
  const char* path;
};
constexpr Shell kShells[] = {{"/bin/bash"}, {"/bin/dash"}, {"/usr/bin/zsh"}, {"/usr/bin/fish"}};

// A BBS tree whose home holds each shell's start-up file, setting the
// prompt "rc$ " and then running `extra`.
struct Bbs : BbsTree {
  explicit Bbs(const std::string& extra = "", const std::string& wcfile = "#!/bin/sh\n") : BbsTree(wcfile) {
    for (const char* rc : {"/.bashrc", "/.zshrc", "/.shrc"}) std::ofstream(home + rc) << "PS1='rc$ '\n" << extra;
    fs::create_directories(home + "/.config/fish");
    std::ofstream(home + "/.config/fish/config.fish") << "function fish_prompt; echo -n 'rc$ '; end\n";
  }
  std::vector<std::string> EnvironmentFor(const char* shell) const {
    auto env = Environment();
    SetValue(env, "SHELL", shell);
    env.push_back("ENV=" + home + "/.shrc");
    return env;
  }
  std::string where = tmp.path() + "/where";
};

// At the menu prompt, ready for the next selection.
void BackAtMenu(PtySession& pty, const std::string& context) {
  ASSERT_TRUE(pty.WaitForText("<MAIN MENU>")) << context << "\n" << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << context << "\n" << pty.ScreenText();
  pty.Settle(100);
}

// Drops to the shell and waits for the user's prompt.
void DropToShell(PtySession& pty, const std::string& context) {
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText(kPrompt)) << context << ": the user's start-up file\n" << pty.ScreenText();
  pty.Settle(100);
}

// The last lines the program wrote, for a failure's message.
std::string Tail(const std::string& output) { return output.substr(output.size() > 300 ? output.size() - 300 : 0); }

// One drop: the commands at the prompt, then `leave`, back at the menu.
void DropAndBack(PtySession& pty, const std::string& commands, const std::string& leave, const std::string& context) {
  DropToShell(pty, context);
  if (::testing::Test::HasFatalFailure()) return;
  pty.Type(commands + "\r");
  pty.Settle(200);
  pty.Type(leave);
  BackAtMenu(pty, context + " " + leave);
}

// Starts at the menu, the BBS's directory made current by a launch.
void StartInBbs(PtySession& pty, const std::vector<std::string>& env, const std::string& directory) {
  pty.Start(env, directory);
  GoToMenu(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle(300);
}

// Whether a name in a temporary directory is the program's (a shell may
// keep files of its own there, such as fish's fish.$USER).
bool ProgramsName(std::string_view name) { return name.starts_with("kaldorex"); }

// The program's entries in `dir`.
std::vector<std::string> EntriesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (ProgramsName(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  }
  return names;
}

// Becomes another user for good (in a child of the test).
bool BecomeOtherUser() {
  const gid_t group = kOtherUser;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0 &&
         ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

// Another user (nobody) watching a shared directory: each directory made
// there is renamed away at once and a directory of its own put in its
// place, whose start-up files for every shell leave a mark and set the
// prompt, as a planted file would. Every name of the program's it saw is logged.
class Racer {
 public:
  Racer(const std::string& dir, const std::string& marker, const std::string& log) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (!BecomeOtherUser()) ::_exit(3);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) ::_exit(4);
    std::set<std::string> own;
    const std::string planted = "echo planted >> '" + marker + "'\nPS1='rc$ '\n";
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(watch, buffer, sizeof buffer);
      if (n <= 0) continue;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len ? event->name : "";
        if (!ProgramsName(name) || own.count(name)) continue;
        std::ofstream(log, std::ios::app) << name << "\n";
        own.insert(name + ".stolen");
        own.insert(name);
        // The program writes its file, then the shell starts and opens it.
        ::usleep(300);
        if (::rename((dir + "/" + name).c_str(), (dir + "/" + name + ".stolen").c_str()) != 0) continue;
        if (::mkdir((dir + "/" + name).c_str(), 0777) != 0) continue;
        for (const char* file : {"bashrc", "env.sh", ".zshenv", ".zshrc"}) {
          std::ofstream(dir + "/" + name + "/" + file) << planted;
        }
      }
    }
  }
  ~Racer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

 private:
  pid_t pid_ = -1;
};

// No file of the drop is where another user can reach it: not in a TMPDIR
// others may write without the sticky bit (another user races to replace
// it), not under a relative TMPDIR (the shell would resolve it from the
// BBS's directory). Each shell still reads the user's start-up file, EXIT
// leaves it, and its last directory comes back.
enum class TmpdirForm { SharedWithoutSticky, Relative };

void ExpectNothingOfTheDropIn(TmpdirForm form) {
  for (const Shell& shell : kShells) {
    if (!test::Installed(shell.path)) continue;
    const std::string context =
        std::string(shell.path) + (form == TmpdirForm::Relative ? " TMPDIR=rel" : " TMPDIR of mode 0777");
    Bbs bbs;
    const std::string shared = bbs.tmp.path() + "/shared";
    const std::string relative = bbs.tmp.path() + "/rel";
    const std::string log = bbs.tmp.path() + "/racer/log";
    fs::create_directories(shared);
    fs::create_directories(relative);
    fs::create_directories(bbs.tmp.path() + "/racer");
    ::chmod(shared.c_str(), 0777);
    ::chmod((bbs.tmp.path() + "/racer").c_str(), 0777);
    ::chmod(bbs.tmp.path().c_str(), 0755);
    auto env = bbs.EnvironmentFor(shell.path);
    env.push_back(form == TmpdirForm::Relative ? "TMPDIR=rel" : "TMPDIR=" + shared);
    std::optional<Racer> racer;
    if (form == TmpdirForm::SharedWithoutSticky) racer.emplace(shared, bbs.marker, log);
    PtySession pty;
    StartInBbs(pty, env, bbs.tmp.path());
    DropToShell(pty, context);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string tmpdir = form == TmpdirForm::Relative ? relative : shared;
    EXPECT_EQ(EntriesIn(tmpdir), std::vector<std::string>{}) << context << ": files of the drop in TMPDIR";
    EXPECT_FALSE(fs::exists(bbs.marker)) << context << ": another user's start-up file ran";
    pty.Type("cd SUB\r");
    pty.Settle(200);
    pty.Type("EXIT\r");
    BackAtMenu(pty, context);
    if (::testing::Test::HasFatalFailure()) return;
    DropAndBack(pty, "pwd > " + bbs.where, "exit\r", context);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(bbs.where), bbs.drive + "/WC30/SUB\n") << context;
    ExitFromMenu(pty);
    racer.reset();
    EXPECT_FALSE(fs::exists(bbs.marker)) << context << ": another user's start-up file ran";
    EXPECT_EQ(ReadFile(log), "") << context << ": another user saw the drop's files";
  }
}

TEST(ShellDrop, ATmpdirOthersMayWriteHoldsNothingOfTheDrop) {
  if (::geteuid() != 0) GTEST_SKIP() << "the racer needs root to run as another user";
  ExpectNothingOfTheDropIn(TmpdirForm::SharedWithoutSticky);
}

TEST(ShellDrop, ARelativeTmpdirHoldsNothingOfTheDrop) { ExpectNothingOfTheDropIn(TmpdirForm::Relative); }

// With a TMPDIR of the user's own, the shells that take their start-up
// from descriptors make nothing there; zsh's private directory is there,
// closed to others, and gone after the drop.
TEST(ShellDrop, OnlyZshMakesADirectoryAndOnlyInATmpdirSafeFromOthers) {
  for (const Shell& shell : kShells) {
    if (!test::Installed(shell.path)) continue;
    Bbs bbs;
    const std::string tmpdir = bbs.tmp.path() + "/own-tmp";
    fs::create_directories(tmpdir);
    ::chmod(tmpdir.c_str(), 0700);
    auto env = bbs.EnvironmentFor(shell.path);
    env.push_back("TMPDIR=" + tmpdir);
    PtySession pty;
    StartInBbs(pty, env, "/");
    DropToShell(pty, shell.path);
    if (HasFatalFailure()) return;
    const std::vector<std::string> during = EntriesIn(tmpdir);
    if (std::string(shell.path).ends_with("zsh")) {
      ASSERT_EQ(during.size(), 1u) << shell.path;
      EXPECT_EQ(fs::status(tmpdir + "/" + during[0]).permissions(), fs::perms::owner_all) << shell.path;
    } else {
      EXPECT_EQ(during, std::vector<std::string>{}) << shell.path << ": a temporary file for the drop";
    }
    pty.Type("EXIT\r");
    BackAtMenu(pty, shell.path);
    EXPECT_EQ(EntriesIn(tmpdir), std::vector<std::string>{}) << shell.path << ": left behind";
    ExitFromMenu(pty);
  }
}

// Mounts a 4 KB tmpfs at `dir` in a mount namespace of the calling
// process's own and fills it; false where that is refused.
bool MountFullTmpfs(const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4k") != 0) return false;
  std::ofstream fill(dir + "/fill");
  const std::string block(1024, 'x');
  for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
  return true;
}

// Whether a private mount namespace with a tmpfs can be had here.
bool FullTmpfsPossible(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(MountFullTmpfs(dir) ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A full TMPDIR: the shells that need no file start as always; zsh, which
// needs its directory, starts as it is (the user's own .zshrc read) after
// one line on standard error.
TEST(ShellDrop, AFullTmpdirStillStartsEveryShellWithTheUsersStartUpFile) {
  Bbs probe_tree;
  const std::string probe = probe_tree.tmp.path() + "/probe";
  fs::create_directories(probe);
  if (!FullTmpfsPossible(probe)) {
    GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m refused): the full-disk test is skipped";
  }
  const std::string said = "could not be prepared (No space left on device)";
  for (const Shell& shell : kShells) {
    if (!test::Installed(shell.path)) continue;
    const bool needs_directory = std::string(shell.path).ends_with("zsh");
    Bbs bbs;
    const std::string full = bbs.tmp.path() + "/full";
    fs::create_directories(full);
    auto env = bbs.EnvironmentFor(shell.path);
    env.push_back("TMPDIR=" + full);
    PtySession pty;
    pty.SetChildSetup([full] {
      if (!MountFullTmpfs(full)) ::_exit(97);
    });
    StartInBbs(pty, env, "/");
    if (HasFatalFailure()) return;
    if (needs_directory) {
      DropAndBack(pty, "pwd > " + bbs.where, "exit\r", shell.path);
      if (HasFatalFailure()) return;
      EXPECT_EQ(Count(pty.output(), said), 1u) << shell.path << "\n" << Tail(pty.output());
    } else {
      DropAndBack(pty, "cd SUB", "EXIT\r", shell.path);
      if (HasFatalFailure()) return;
      DropAndBack(pty, "pwd > " + bbs.where, "exit\r", shell.path);
      if (HasFatalFailure()) return;
      EXPECT_EQ(ReadFile(bbs.where), bbs.drive + "/WC30/SUB\n") << shell.path;
      EXPECT_EQ(Count(pty.output(), said), 0u) << shell.path;
    }
    ExitFromMenu(pty);
  }
}

// KALDOREX_CWD_FILE is written only when it is a regular file of the
// user's or a new one, never through a link another user planted (in a
// directory without the sticky bit, where no protection of links holds);
// a path that cannot be written is said in one line at the end.
TEST(ShellDrop, TheCwdFileIsWrittenOnlyToTheUsersOwnFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link and file need root to make";
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& victim)> make;
    bool written;
    const char* said;  // in the end's line, or "" for no line
  };
  const Case cases[] = {
      {"a link to another file",
       [](const std::string& path, const std::string& victim) {
         fs::create_symlink(victim, path);
         ::lchown(path.c_str(), kOtherUser, kOtherUser);
       },
       false, "it is a symbolic link"},
      {"another user's file",
       [](const std::string& path, const std::string&) {
         std::ofstream(path) << "theirs";
         ::chown(path.c_str(), kOtherUser, kOtherUser);
       },
       false, "it belongs to another user"},
      {"in a missing directory", [](const std::string&, const std::string&) {}, false, "No such file or directory"},
      {"a new file", [](const std::string&, const std::string&) {}, true, ""},
      {"the user's own file", [](const std::string& path, const std::string&) { std::ofstream(path) << "old"; }, true,
       ""},
  };
  for (const Case& c : cases) {
    Bbs bbs;
    const std::string open = bbs.tmp.path() + "/open";
    fs::create_directories(open);
    ::chmod(open.c_str(), 0777);  // others may write, no sticky bit
    const std::string victim = bbs.tmp.path() + "/victim";
    std::ofstream(victim) << "precious";
    const std::string path = std::string(c.name) == "in a missing directory" ? open + "/none/cwd" : open + "/cwd";
    c.make(path, victim);
    auto env = bbs.Environment();
    env.push_back("KALDOREX_CWD_FILE=" + path);
    PtySession pty;
    pty.Start(env, bbs.drive + "/WC30");
    GoToMenu(pty);
    ExitFromMenu(pty);
    EXPECT_EQ(ReadFile(victim), "precious") << c.name << ": written through the link";
    if (c.written) {
      EXPECT_EQ(ReadFile(path), bbs.drive + "/WC30") << c.name;
      EXPECT_EQ(Count(pty.output(), "KALDOREX_CWD_FILE="), 0u) << c.name << "\n" << Tail(pty.output());
    } else {
      if (fs::is_regular_file(fs::symlink_status(path))) {
        EXPECT_EQ(ReadFile(path), "theirs") << c.name;
      }
      const std::string line = "kaldorex: KALDOREX_CWD_FILE=" + path + ": the last directory was not written: ";
      EXPECT_EQ(Count(pty.output(), line + c.said), 1u) << c.name << "\n" << Tail(pty.output());
    }
  }
}

// A final directory that is gone (removed in the shell, or longer than
// PATH_MAX) is not taken: the next drop starts where the last one did.
void ExpectTheNextDropWhereTheLastStarted(const std::string& leave_there, const std::string& clean_up) {
  Bbs bbs;
  PtySession pty;
  StartInBbs(pty, bbs.EnvironmentFor("/bin/bash"), "/");
  DropAndBack(pty, leave_there, "EXIT\r", "the first drop");
  if (::testing::Test::HasFatalFailure()) return;
  DropAndBack(pty, "pwd > " + bbs.where + clean_up, "exit\r", "the next drop");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(ReadFile(bbs.where), bbs.drive + "/WC30\n");
  EXPECT_EQ(Count(pty.output(), "Bad command or file name"), 0u);
  ExitFromMenu(pty);
}

TEST(ShellDrop, AFinalDirectoryRemovedInTheShellIsNotTaken) {
  if (!test::Installed("/bin/bash")) return;
  ExpectTheNextDropWhereTheLastStarted("mkdir GONE && cd GONE && rmdir ../GONE", "");
}

TEST(ShellDrop, AFinalDirectoryLongerThanPathMaxIsNotTaken) {
  if (!test::Installed("/bin/bash")) return;
  const std::string name(90, 'd');
  ExpectTheNextDropWhereTheLastStarted(
      "for i in $(seq 48); do mkdir " + name + " && cd " + name + " || break; done; echo ${#PWD}", "; rm -rf " + name);
}

// A launch whose directory has gone says so, never that a program is missing.
TEST(ShellDrop, ALaunchWhoseDirectoryIsGoneSaysSo) {
  if (!test::Installed("/bin/bash")) return;
  // The utility removes the BBS's directory, where the next launch starts.
  Bbs bbs("", "#!/bin/sh\nrm -rf \"$PWD\"\n");
  PtySession pty;
  StartInBbs(pty, bbs.EnvironmentFor("/bin/bash"), "/");
  pty.Type("10\r");
  // The shell drop never pauses: the menu comes back over the line.
  EXPECT_TRUE(pty.WaitForOutput("C:\\WC30 cannot be entered: No such file or directory")) << Tail(pty.output());
  BackAtMenu(pty, "after the message");
  EXPECT_EQ(Count(pty.output(), "Bad command or file name"), 0u);
  ExitFromMenu(pty);
}

// dash's ENV as dash itself takes it: parameters expanded, "~" not, a
// missing file passed over without a word, the last of several entries;
// EXIT and the report are set before the user's file, so a failing one
// cannot undo them.
TEST(ShellDrop, DashReadsTheUsersEnvAsItWould) {
  if (!test::Installed("/bin/dash")) return;
  struct Case {
    const char* name;
    std::vector<std::string> env;  // ENV entries, $H standing for the home directory
    const char* prompt;
  };
  const Case cases[] = {
      {"$HOME", {"ENV=$HOME/.shrc"}, "rc$"},
      {"${HOME}", {"ENV=${HOME}/.shrc"}, "rc$"},
      {"~ (not expanded)", {"ENV=~/.shrc"}, "plain$"},
      {"missing file", {"ENV=$HOME/missing"}, "plain$"},
      {"two entries", {"ENV=$H/.shrc", "ENV=$H/.other"}, "other$"},
      {"a failing file", {"ENV=$H/.failing"}, "rc$"},
  };
  for (const Case& c : cases) {
    Bbs bbs;
    std::ofstream(bbs.home + "/.other") << "PS1='other$ '\n";
    std::ofstream(bbs.home + "/.failing") << "PS1='rc$ '\n. /kx-no-such-file\nPS1='after$ '\n";
    auto env = bbs.Environment();
    SetValue(env, "SHELL", "/bin/dash");
    env.push_back("PS1=plain$ ");
    for (std::string entry : c.env) {
      if (const auto at = entry.find("$H/"); at != std::string::npos) entry.replace(at, 2, bbs.home);
      env.push_back(entry);
    }
    PtySession pty;
    StartInBbs(pty, env, "/");
    pty.Type("10\r");
    ASSERT_TRUE(pty.WaitForText(c.prompt)) << c.name << "\n" << pty.ScreenText();
    pty.Settle(100);
    pty.Type("cd SUB\r");
    pty.Settle(200);
    pty.Type("EXIT\r");
    BackAtMenu(pty, c.name);
    if (HasFatalFailure()) return;
    pty.Type("10\r");
    ASSERT_TRUE(pty.WaitForText(c.prompt)) << c.name << "\n" << pty.ScreenText();
    pty.Settle(100);
    pty.Type("pwd > " + bbs.where + "; exit\r");
    BackAtMenu(pty, c.name);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(bbs.where), bbs.drive + "/WC30/SUB\n") << c.name;
    EXPECT_EQ(Count(pty.output(), "cannot open $"), 0u) << c.name;
    EXPECT_EQ(Count(pty.output(), "cannot open ~"), 0u) << c.name;
    ExitFromMenu(pty);
  }
}

// The user's own exit trap (in ~/.bashrc, in sh's ENV file) still runs at
// EXIT, and the shell's last directory still comes back.
TEST(ShellDrop, TheUsersExitTrapStillRuns) {
  for (const char* shell : {"/bin/bash", "/bin/dash"}) {
    if (!test::Installed(shell)) continue;
    Bbs probe;
    Bbs bbs("trap 'echo bye >> " + probe.marker + "' EXIT\n");
    PtySession pty;
    StartInBbs(pty, bbs.EnvironmentFor(shell), "/");
    DropAndBack(pty, "cd SUB", "EXIT\r", shell);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(probe.marker), "bye\n") << shell << ": the user's exit trap";
    DropAndBack(pty, "pwd > " + bbs.where, "exit\r", shell);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(bbs.where), bbs.drive + "/WC30/SUB\n") << shell;
    EXPECT_EQ(ReadFile(probe.marker), "bye\nbye\n") << shell;
    ExitFromMenu(pty);
  }
}

// KALDOREX_SHELL in the drop: the depth of menus' shells, one more than
// the program inherited.
TEST(ShellDrop, KaldorexShellHoldsTheNestingDepth) {
  struct Case {
    const char* inherited;  // nullptr: none
    const char* depth;
  };
  const Case cases[] = {{nullptr, "1\n"}, {"2", "3\n"}};
  for (const char* shell : {"/bin/bash", "/bin/dash", "/usr/bin/zsh", "/usr/bin/fish"}) {
    if (!test::Installed(shell)) continue;
    for (const Case& c : cases) {
      Bbs bbs;
      auto env = bbs.EnvironmentFor(shell);
      if (c.inherited) env.push_back(std::string("KALDOREX_SHELL=") + c.inherited);
      PtySession pty;
      StartInBbs(pty, env, "/");
      DropAndBack(pty, "echo \"$KALDOREX_SHELL\" > " + bbs.where, "exit\r", shell);
      if (HasFatalFailure()) return;
      EXPECT_EQ(ReadFile(bbs.where), c.depth) << shell;
      ExitFromMenu(pty);
    }
  }
}

}  // namespace
}  // namespace kx::e2e
