// SPDX-License-Identifier: MIT
// Every way the program can end, in every state where it can happen: the
// terminal always comes back as it was and nothing is left running.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

enum class State { SetupPrompt, KeyPause, MenuPrompt, UtilityRunning, InsideShell };
enum class Ending { Break, Sigterm, Sighup, Sigint, MasterClosed, Crash, EndOfInput, RunTimeError, NormalEnd };

const char* Name(State s) {
  switch (s) {
    case State::SetupPrompt: return "set-up prompt";
    case State::KeyPause: return "key pause";
    case State::MenuPrompt: return "menu prompt";
    case State::UtilityRunning: return "utility running";
    case State::InsideShell: return "inside the shell";
  }
  return "";
}

const char* Name(Ending e) {
  switch (e) {
    case Ending::Break: return "Ctrl+C";
    case Ending::Sigterm: return "SIGTERM";
    case Ending::Sighup: return "SIGHUP";
    case Ending::Sigint: return "SIGINT";
    case Ending::MasterClosed: return "master closed";
    case Ending::Crash: return "crash (SIGSEGV)";
    case Ending::EndOfInput: return "end of redirected input";
    case Ending::RunTimeError: return "run-time error";
    case Ending::NormalEnd: return "normal end";
  }
  return "";
}

struct Cell {
  State state;
  Ending ending;
  int exit_code;  // when it exits
  int killed_by;  // when it dies by a signal (0: it exits)
};

// The cells where each ending can happen, with the status the program must end with.
const Cell kMatrix[] = {
    {State::SetupPrompt, Ending::Break, 130, 0},
    {State::SetupPrompt, Ending::Sigterm, 0, SIGTERM},
    {State::SetupPrompt, Ending::Sighup, 0, SIGHUP},
    {State::SetupPrompt, Ending::Sigint, 130, 0},
    {State::SetupPrompt, Ending::MasterClosed, 0, SIGHUP},
    {State::SetupPrompt, Ending::Crash, 0, SIGSEGV},
    {State::SetupPrompt, Ending::EndOfInput, 1, 0},
    {State::KeyPause, Ending::Sigterm, 0, SIGTERM},
    {State::KeyPause, Ending::Sighup, 0, SIGHUP},
    {State::KeyPause, Ending::MasterClosed, 0, SIGHUP},
    {State::KeyPause, Ending::Crash, 0, SIGSEGV},
    {State::KeyPause, Ending::EndOfInput, 0, 0},
    {State::MenuPrompt, Ending::Break, 130, 0},
    {State::MenuPrompt, Ending::Sigterm, 0, SIGTERM},
    {State::MenuPrompt, Ending::Sighup, 0, SIGHUP},
    {State::MenuPrompt, Ending::Sigint, 130, 0},
    {State::MenuPrompt, Ending::MasterClosed, 0, SIGHUP},
    {State::MenuPrompt, Ending::Crash, 0, SIGSEGV},
    {State::MenuPrompt, Ending::EndOfInput, 1, 0},
    {State::MenuPrompt, Ending::RunTimeError, 1, 0},
    {State::MenuPrompt, Ending::NormalEnd, 0, 0},
    {State::UtilityRunning, Ending::Sigterm, 0, SIGTERM},
    {State::UtilityRunning, Ending::Sighup, 0, SIGHUP},
    {State::UtilityRunning, Ending::MasterClosed, 0, SIGHUP},
    {State::UtilityRunning, Ending::Crash, 0, SIGSEGV},
    {State::InsideShell, Ending::Sigterm, 0, SIGTERM},
    {State::InsideShell, Ending::Sighup, 0, SIGHUP},
    {State::InsideShell, Ending::MasterClosed, 0, SIGHUP},
    {State::InsideShell, Ending::Crash, 0, SIGSEGV},
};

int FailuresSoFar() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// The last SGR sequence the program sent resets the colours.
bool ColoursResetLast(const std::string& out) {
  std::size_t at = out.size();
  while ((at = out.rfind("\x1b[", at == 0 ? 0 : at - 1)) != std::string::npos) {
    std::size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'm') return out.compare(at, end - at + 1, "\x1b[0m") == 0;
    if (at == 0) break;
  }
  return false;
}

struct Bench {
  Bench() {
    fs::create_directories(drive + "/WC30");
    fs::create_directories(home);
    WriteExecutable(drive + "/WC30/WCFILE", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 30\n");
  }
  pid_t ChildPid() const {
    const std::string text = ReadFile(pid_file);
    return text.empty() ? 0 : static_cast<pid_t>(std::stoi(text));
  }
  TempDir tmp;
  std::string drive = tmp.path() + "/c";
  std::string home = tmp.path() + "/home";
  std::string pid_file = tmp.path() + "/child.pid";
};

TEST(FaultMatrix, EveryEndingInEveryState) {
  std::printf("%-18s %-26s %-10s %8s %8s\n", "state", "ending", "result", "end ms", "cpu ms");
  for (const Cell& cell : kMatrix) {
    SCOPED_TRACE(std::string(Name(cell.state)) + " / " + Name(cell.ending));
    const int failures_before = FailuresSoFar();
    Bench bench;
    auto env = BaseEnvironment(bench.home);
    env.push_back("KALDOREX_DRIVE_C=" + bench.drive);
    env.push_back("PS1=shell$ ");
    if (cell.ending == Ending::RunTimeError) env.push_back("COMSPEC=" + bench.tmp.path() + "/missing");
    std::string stdin_path;
    if (cell.ending == Ending::EndOfInput) {
      stdin_path = bench.tmp.path() + "/answers";
      std::ofstream answers(stdin_path);
      if (cell.state != State::SetupPrompt) answers << "WC30\r\nC:\r\n";
      if (cell.state == State::MenuPrompt) answers << "kkk";
    }
    PtySession pty;
    pty.Start(env, "/", stdin_path);

    // Bring the program to its state.
    if (cell.ending == Ending::EndOfInput) {
      // The redirected answers carry it to the state, where they run out.
    } else {
      if (cell.state == State::SetupPrompt) {
        ASSERT_TRUE(pty.WaitForText("Please enter your WC HOME directory:")) << pty.ScreenText();
      } else {
        AnswerSetup(pty);
      }
      if (cell.state == State::MenuPrompt || cell.state == State::UtilityRunning || cell.state == State::InsideShell) {
        PassToMenu(pty);
      }
      if (cell.state == State::UtilityRunning) {
        pty.Type("5\r");
        ASSERT_TRUE(pty.WaitUntil([&] { return bench.ChildPid() != 0; }));
      }
      if (cell.state == State::InsideShell) {
        pty.Type("10\r");
        ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
        pty.Type("echo $$ > '" + bench.pid_file + "'\r");
        ASSERT_TRUE(pty.WaitUntil([&] { return bench.ChildPid() != 0; }));
      }
      pty.Settle(60);
    }

    // The event.
    const auto event = std::chrono::steady_clock::now();
    switch (cell.ending) {
      case Ending::Break: pty.Type(test::keys::kCtrlC); break;
      case Ending::Sigterm: pty.Signal(SIGTERM); break;
      case Ending::Sighup: pty.Signal(SIGHUP); break;
      case Ending::Sigint: pty.Signal(SIGINT); break;
      case Ending::MasterClosed: pty.CloseMaster(); break;
      case Ending::Crash: pty.Signal(SIGSEGV); break;
      case Ending::RunTimeError: pty.Type("5\r"); break;
      case Ending::NormalEnd:
        pty.Type("0\r");
        ASSERT_TRUE(pty.WaitForText("Press any key to EXIT"));
        pty.Settle(30);
        pty.Type("k");
        break;
      case Ending::EndOfInput: break;
    }
    const bool prompts_back =
        cell.ending == Ending::Break || cell.ending == Ending::Sigint || cell.ending == Ending::RunTimeError;
    if (prompts_back) AnswerReturnPrompt(pty);
    const auto status = pty.WaitExit(10000);
    const auto end_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - event).count();

    if (cell.killed_by != 0) {
      EXPECT_TRUE(KilledBy(status, cell.killed_by)) << "status " << status.value_or(-1);
    } else {
      EXPECT_TRUE(ExitedWith(status, cell.exit_code)) << "status " << status.value_or(-1);
    }
    if (cell.ending != Ending::MasterClosed) {
      EXPECT_TRUE(pty.TermiosUnchanged());
      EXPECT_TRUE(pty.CursorVisible());
      EXPECT_TRUE(ColoursResetLast(pty.output()));
    }
    const pid_t child = bench.ChildPid();
    if (child != 0) {
      EXPECT_TRUE(pty.WaitUntil([&] { return !LivesInSession(pty, child); }))
          << "the child " << child << " was left behind";
    }
    // Generous bounds that only catch a hang or a spin; the figures are printed.
    if (!prompts_back) {
      EXPECT_LT(end_ms, 3000);
    }
    EXPECT_LT(pty.cpu_seconds(), 3.0);
    std::printf("%-18s %-26s %-10s %8lld %8.1f\n", Name(cell.state), Name(cell.ending),
                FailuresSoFar() > failures_before ? "FAILED" : "ok", static_cast<long long>(end_ms),
                pty.cpu_seconds() * 1000);
  }
}

}  // namespace
}  // namespace kx::e2e
