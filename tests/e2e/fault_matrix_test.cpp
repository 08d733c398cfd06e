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
enum class EndBy { Break, Sigterm, Sighup, Sigint, MasterClosed, Crash, EndOfInput, RunTimeError, NormalEnd };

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

const char* Name(EndBy e) {
  switch (e) {
    case EndBy::Break: return "Ctrl+C";
    case EndBy::Sigterm: return "SIGTERM";
    case EndBy::Sighup: return "SIGHUP";
    case EndBy::Sigint: return "SIGINT";
    case EndBy::MasterClosed: return "master closed";
    case EndBy::Crash: return "crash (SIGSEGV)";
    case EndBy::EndOfInput: return "end of redirected input";
    case EndBy::RunTimeError: return "run-time error";
    case EndBy::NormalEnd: return "normal end";
  }
  return "";
}

struct Cell {
  State state;
  EndBy ending;
  int exit_code;  // when it exits
  int killed_by;  // when it dies by a signal (0: it exits)
};

// The cells where each ending can happen, with the status the program must end with.
const Cell kMatrix[] = {
    {State::SetupPrompt, EndBy::Break, 130, 0},
    {State::SetupPrompt, EndBy::Sigterm, 0, SIGTERM},
    {State::SetupPrompt, EndBy::Sighup, 0, SIGHUP},
    {State::SetupPrompt, EndBy::Sigint, 130, 0},
    {State::SetupPrompt, EndBy::MasterClosed, 0, SIGHUP},
    {State::SetupPrompt, EndBy::Crash, 0, SIGSEGV},
    {State::SetupPrompt, EndBy::EndOfInput, 1, 0},
    {State::KeyPause, EndBy::Sigterm, 0, SIGTERM},
    {State::KeyPause, EndBy::Sighup, 0, SIGHUP},
    {State::KeyPause, EndBy::MasterClosed, 0, SIGHUP},
    {State::KeyPause, EndBy::Crash, 0, SIGSEGV},
    {State::KeyPause, EndBy::EndOfInput, 0, 0},
    {State::MenuPrompt, EndBy::Break, 130, 0},
    {State::MenuPrompt, EndBy::Sigterm, 0, SIGTERM},
    {State::MenuPrompt, EndBy::Sighup, 0, SIGHUP},
    {State::MenuPrompt, EndBy::Sigint, 130, 0},
    {State::MenuPrompt, EndBy::MasterClosed, 0, SIGHUP},
    {State::MenuPrompt, EndBy::Crash, 0, SIGSEGV},
    {State::MenuPrompt, EndBy::EndOfInput, 1, 0},
    {State::MenuPrompt, EndBy::RunTimeError, 1, 0},
    {State::MenuPrompt, EndBy::NormalEnd, 0, 0},
    {State::UtilityRunning, EndBy::Sigterm, 0, SIGTERM},
    {State::UtilityRunning, EndBy::Sighup, 0, SIGHUP},
    {State::UtilityRunning, EndBy::MasterClosed, 0, SIGHUP},
    {State::UtilityRunning, EndBy::Crash, 0, SIGSEGV},
    {State::InsideShell, EndBy::Sigterm, 0, SIGTERM},
    {State::InsideShell, EndBy::Sighup, 0, SIGHUP},
    {State::InsideShell, EndBy::MasterClosed, 0, SIGHUP},
    {State::InsideShell, EndBy::Crash, 0, SIGSEGV},
};

// Passing EXPECTs record no part, so a count that rises between two calls means a check failed in
// between. It needs a running test, as current_test_info() is null outside one.
int FailuresSoFar() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// The last SGR sequence the program sent resets the colours.
bool ColoursResetLast(const std::string& out) {
  // Searches backwards from the end and skips sequences that are not colour changes. For output
  // ending in ESC[0m ESC[?25h, the last one stops at '?' and is passed over, then ESC[0m is found
  // and the result is true. Only the exact form with the 0 counts, and output without any colour
  // sequence gives false.
  std::size_t at = out.size();
  while ((at = out.rfind("\x1b[", at == 0 ? 0 : at - 1)) != std::string::npos) {
    std::size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'm') return out.compare(at, end - at + 1, "\x1b[0m") == 0;
    // A sequence at offset 0 would otherwise be found again on every pass, and the loop would not
    // end.
    if (at == 0) break;
  }
  return false;
}

// The members are initialised in declaration order before the constructor body runs, so tmp must
// stay first: the other three paths are built from it.
struct Bench {
  Bench() {
    fs::create_directories(drive + "/WC30");
    fs::create_directories(home);
    // exec keeps the process id, so the number written by the shell is that of the sleeping
    // process. The 30 seconds outlast the waits for the program's end, so a child that is gone was
    // ended and did not just finish.
    WriteExecutable(drive + "/WC30/WCFILE", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 30\n");
  }
  // Returns 0 while the file has no text, which callers use both to poll for the child's start and
  // to skip cells without a child.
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
    if (cell.ending == EndBy::RunTimeError) env.push_back("COMSPEC=" + bench.tmp.path() + "/missing");
    std::string stdin_path;
    if (cell.ending == EndBy::EndOfInput) {
      stdin_path = bench.tmp.path() + "/answers";
      std::ofstream answers(stdin_path);
      if (cell.state != State::SetupPrompt) answers << "WC30\r\nC:\r\n";
      if (cell.state == State::MenuPrompt) answers << "kkk";
    }
    PtySession pty;
    pty.Start(env, "/", stdin_path);

    // Bring the program to its state.
    if (cell.ending == EndBy::EndOfInput) {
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
      case EndBy::Break: pty.Type(test::keys::kCtrlC); break;
      case EndBy::Sigterm: pty.Signal(SIGTERM); break;
      case EndBy::Sighup: pty.Signal(SIGHUP); break;
      case EndBy::Sigint: pty.Signal(SIGINT); break;
      case EndBy::MasterClosed: pty.CloseMaster(); break;
      case EndBy::Crash: pty.Signal(SIGSEGV); break;
      case EndBy::RunTimeError: pty.Type("5\r"); break;
      case EndBy::NormalEnd:
        pty.Type("0\r");
        ASSERT_TRUE(pty.WaitForText("Press any key to EXIT"));
        pty.Settle(30);
        pty.Type("k");
        break;
      case EndBy::EndOfInput: break;
    }
    const bool prompts_back =
        cell.ending == EndBy::Break || cell.ending == EndBy::Sigint || cell.ending == EndBy::RunTimeError;
    if (prompts_back) AnswerReturnPrompt(pty);
    const auto status = pty.WaitExit(10000);
    const auto end_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - event).count();

    if (cell.killed_by != 0) {
      EXPECT_TRUE(KilledBy(status, cell.killed_by)) << "status " << status.value_or(-1);
    } else {
      EXPECT_TRUE(ExitedWith(status, cell.exit_code)) << "status " << status.value_or(-1);
    }
    if (cell.ending != EndBy::MasterClosed) {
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
