// SPDX-License-Identifier: MIT
// The command line, the terminals the screen cannot be drawn on, and NO_COLOR.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <regex>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// Runs the real program as a child and checks what an operator sees of it. Command lines that end
// at once go through pipes, which keep standard output and standard error apart and give the raw
// wait status; tests that need the screen drive a pseudo-terminal session instead. Here status
// stays -1 when no child ran, and since its low seven bits are not zero, ExitedWith rejects it for
// whatever code is expected.
struct Captured {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with its streams on pipes (standard input empty).
Captured RunCaptured(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<std::string> strings{ProgramUnderTest()};
  strings.insert(strings.end(), args.begin(), args.end());
  // These pointers lead into `strings`, so it must not grow or go away before the spawn; `env`
  // backs `envp` in the same way.
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, ProgramUnderTest(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Captured c;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&c.out, &c.err};
  int open_streams = 2;
  // Both pipes are drained in one loop, because a child blocked on a full error pipe would never
  // finish its output. The 10000 ms limit applies to each wait, not to the whole run.
  while (error == 0 && open_streams > 0 && ::poll(fds, 2, 10000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed writer may raise POLLHUP without POLLIN; the read then returns 0 and the stream
      // is retired below.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  // Streams are still open here after a failed spawn or a poll that timed out.
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (error == 0) ::waitpid(pid, &c.status, 0);
  return c;
}

TEST(CommandLine, HelpVersionAndMisuseWithTheirStatuses) {
  TempDir home;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;
    std::string err;
  };
  const std::string hint = "Try 'kaldorex --help' for more information.\n";
  const Case cases[] = {
      {{"--help"}, 0, "Usage: kaldorex [--home DIR] [--drive X:]\n", ""},
      {{"-h"}, 0, "Usage: kaldorex ", ""},
      {{"--version"}, 0, "kaldorex 1.01\n", ""},
      {{"--frobnicate"}, 2, "", "kaldorex: unknown option '--frobnicate'\n" + hint},
      {{"extra"}, 2, "", "kaldorex: unexpected argument 'extra'\n" + hint},
      {{"--drive"}, 2, "", "kaldorex: option '--drive' needs a value\n" + hint},
      {{"--", "extra"}, 2, "", "kaldorex: unexpected argument 'extra'\n" + hint},
  };
  for (const Case& c : cases) {
    const Captured run = RunCaptured(c.args, BaseEnvironment(home.path()));
    EXPECT_TRUE(ExitedWith(run.status, c.status)) << c.args[0] << " status " << run.status;
    // Only a prefix is compared, and an empty prefix matches whatever was printed, so the misuse
    // cases need the separate check for empty output.
    EXPECT_EQ(run.out.substr(0, c.out_starts.size()), c.out_starts) << c.args[0];
    if (c.out_starts.empty()) {
      EXPECT_EQ(run.out, "") << c.args[0];
    }
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
  // The whole text is compared here; the table above spells out 1.01 itself, so a new
  // KALDOREX_VERSION needs both to agree.
  EXPECT_EQ(RunCaptured({"--version"}, BaseEnvironment(home.path())).out,
            "kaldorex " KALDOREX_VERSION
            "\n"
            "Copyright (c) 2026 The KALDOREX developers\n"
            "License: MIT <https://opensource.org/license/mit>\n");
  const std::string help = RunCaptured({"--help"}, BaseEnvironment(home.path())).out;
  EXPECT_TRUE(help.ends_with("\nThe manual page: kaldorex(1), shown by 'man kaldorex'.\n")) << help;
}

TEST(CommandLine, AnswerOptionsAreTypedIntoTheirQuestions) {
  TempDir home;
  {
    PtySession pty;
    // One option takes its value as the next argument, the other after an equals sign, so both
    // spellings are covered.
    pty.SetArguments({"--home", "WC30", "--drive=C:"});
    pty.Start(BaseEnvironment(home.path()));
    ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
    EXPECT_NE(pty.ScreenText().find("Please enter the drive letter WC is on: C:"), std::string::npos)
        << pty.ScreenText();
    PassToMenu(pty);
    ExitFromMenu(pty);
  }
  {
    // Only the drive: the home question waits for the operator.
    PtySession pty;
    pty.SetArguments({"--drive", "C:"});
    pty.Start(BaseEnvironment(home.path()));
    ASSERT_TRUE(pty.WaitForText("Please enter your WC HOME directory:")) << pty.ScreenText();
    // Finding no key pause means something only once the program has had time to run on past the
    // question.
    pty.Settle(200);
    EXPECT_EQ(pty.ScreenText().find("Key Press"), std::string::npos);
    pty.Type("WC30\r");
    ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
    EXPECT_NE(pty.ScreenText().find("WC is on: C:"), std::string::npos) << pty.ScreenText();
    PassToMenu(pty);
    ExitFromMenu(pty);
  }
}

TEST(Start, DumbTerminalIsRefusedBeforeAnythingChanges) {
  TempDir home;
  std::vector<std::string> env = BaseEnvironment(home.path());
  // Relies on BaseEnvironment listing TERM first; with another order this would replace a
  // different variable.
  env[0] = "TERM=dumb";
  PtySession pty;
  pty.Start(env);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 1));
  // The whole output is compared, so a single escape sequence sent before the refusal would fail
  // the test.
  EXPECT_EQ(pty.output(), "kaldorex: this terminal (TERM=dumb) cannot show the menu's screen\r\n");
  EXPECT_TRUE(pty.TermiosUnchanged());
}

TEST(Start, NoColorSendsNoColourButKeepsBlink) {
  TempDir home;
  std::vector<std::string> env = BaseEnvironment(home.path());
  env.push_back("NO_COLOR=1");
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  pty.Settle();
  EXPECT_EQ(pty.Row(5), "              ░▒▓█████████████ <MAIN MENU> ████████████▓▒░");
  // Column 15 lies in the shaded bar of the row just checked.
  EXPECT_EQ(pty.Cell(5, 15).fg, -1);
  EXPECT_EQ(pty.Cell(5, 15).bg, -1);
  pty.Type("11\r");  // the not-available screen blinks
  ASSERT_TRUE(pty.WaitForText("OPTION NOT AVAILABLE!")) << pty.ScreenText();
  pty.Settle();
  EXPECT_TRUE(pty.Cell(6, 29).blink);
  EXPECT_EQ(pty.Cell(6, 29).fg, -1);
  // Every SGR the program sent is a reset or a blink change.
  const std::string& out = pty.output();
  // Checking the raw stream also catches a colour that was later drawn over, which the cells no
  // longer show. For example, ESC[0;31m captures "0;31" and fails, while ESC[m captures an empty
  // string and passes as a reset.
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator(); ++it) {
    const std::string params = (*it)[1];
    EXPECT_TRUE(params == "" || params == "0" || params == "0;5" || params == "5" || params == "25") << params;
  }
  // The key leaves the not-available screen; the prompt must be back before ExitFromMenu types its
  // selection.
  pty.Type("k");
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?"));
  ExitFromMenu(pty);
}

}  // namespace
}  // namespace kx::e2e
