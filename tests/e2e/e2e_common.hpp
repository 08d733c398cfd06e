// SPDX-License-Identifier: MIT
// What the end-to-end tests share: the environment, the way to the menu and
// the look-ups of the test's own processes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "e2e/pty_harness.hpp"
#include "platform/environment_entries.hpp"
#include "support/keys.hpp"
#include "support/processes.hpp"
#include "support/way_to_menu.hpp"

namespace kx::e2e {

using platform::SetValue;
using test::ChildrenOf;
using test::LivesInSession;
using test::OnlyChildOf;
using test::ProcessesRunning;
using test::ProcessesWith;
using test::ProcStatNumber;
using test::StateOf;
using test::WaitForProcess;
using test::WaitForState;
using test::WaitUntilNoneRuns;

inline std::vector<std::string> BaseEnvironment(const std::string& home) {
  return {"TERM=xterm-256color", "LANG=C.UTF-8",  "HOME=" + home,
          "PATH=/usr/bin:/bin",  "SHELL=/bin/sh", "ASAN_OPTIONS=detect_leaks=0"};
}

// A drive C: in a temporary tree, with the BBS in WC30 (and WC30\SUB) and
// a home directory for the shells; WCFILE (selection 5) is `wcfile` when
// one is given.
struct BbsTree {
  explicit BbsTree(const std::string& wcfile = "") {
    std::filesystem::create_directories(drive + "/WC30/SUB");
    std::filesystem::create_directories(home);
    if (!wcfile.empty()) WriteExecutable(drive + "/WC30/WCFILE", wcfile);
  }
  std::vector<std::string> Environment() const {
    auto env = BaseEnvironment(home);
    env.push_back("KALDOREX_DRIVE_C=" + drive);
    return env;
  }
  // With `shell` as the shell drop's, its prompt "shell$ " to wait for.
  std::vector<std::string> ShellDropEnvironment(const std::string& shell = "/bin/dash") const {
    auto env = Environment();
    SetValue(env, "SHELL", shell);
    env.push_back("PS1=shell$ ");
    return env;
  }
  // Waits, reading the terminal, until `path` exists and is not empty.
  bool WaitForFile(PtySession& pty, const std::string& path, int timeout_ms = 10000) const {
    return pty.WaitUntil(
        [&] {
          std::error_code ec;
          return std::filesystem::file_size(path, ec) > 0 && !ec;
        },
        timeout_ms);
  }

  TempDir tmp;
  std::string drive = tmp.path() + "/c";
  std::string home = tmp.path() + "/home";
  std::string marker = tmp.path() + "/marker";
};

// Waits until the menu's prompt is sent again after `from`, an offset in
// the output taken before a launch: the launch is over and the menu is
// painted again (the hand-over repaints only what changed, never the
// prompt).
inline bool WaitForMenuAfter(PtySession& pty, std::size_t from, int timeout_ms = 10000) {
  return pty.WaitUntil([&] { return pty.output().find("Enter your selection...?", from) != std::string::npos; },
                       timeout_ms);
}

// Answers both set-up questions, up to the key pause.
inline void AnswerSetup(PtySession& pty, std::string_view home = "WC30", std::string_view drive = "C:") {
  ASSERT_TRUE(pty.WaitForText("Please enter your WC HOME directory:")) << pty.ScreenText();
  pty.Type(std::string(home) + "\r");
  ASSERT_TRUE(pty.WaitForText("Please enter the drive letter WC is on:")) << pty.ScreenText();
  pty.Type(std::string(drive) + "\r");
  ASSERT_TRUE(pty.WaitForText("Key Press")) << pty.ScreenText();
  pty.Settle(50);
}

// From the key pause through the title and about screens to the menu prompt.
inline void PassToMenu(PtySession& pty) {
  const bool at_menu = test::PassToMenu([&pty](std::string_view key) { pty.Type(key); },
                                        [&pty](std::string_view text) { return pty.WaitForText(text); });
  ASSERT_TRUE(at_menu) << pty.ScreenText();
}

// Answers both set-up questions and passes the pause, title and about screens.
inline void GoToMenu(PtySession& pty, std::string_view home = "WC30", std::string_view drive = "C:") {
  AnswerSetup(pty, home, drive);
  EXPECT_FALSE(pty.CursorVisible()) << "the cursor is hidden outside the line editor";
  PassToMenu(pty);
}

// The return prompt discards keys typed during its pause: wait it out first.
inline void AnswerReturnPrompt(PtySession& pty) {
  ASSERT_TRUE(pty.WaitForText("Hit any key to return to system")) << pty.ScreenText();
  pty.Settle(500);
  pty.Type("x");
}

inline bool ExitedWith(std::optional<int> status, int code);

// The exit statuses after the return prompt.
inline constexpr int kStatusAfterError = 1;
inline constexpr int kStatusAfterBreak = 130;

// Answers the return prompt: the program must end with `status` and the
// terminal as it was.
inline void EndAtReturnPrompt(PtySession& pty, int status) {
  AnswerReturnPrompt(pty);
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), status));
  EXPECT_TRUE(pty.TermiosUnchanged());
}

// Selection 0 at the menu prompt, then a key at the exit screen: the
// program must end with status 0 and the terminal as it was.
inline void ExitFromMenu(PtySession& pty) {
  pty.Type("0\r");
  ASSERT_TRUE(pty.WaitForText("Press any key to EXIT")) << pty.ScreenText();
  pty.Settle();
  pty.Type("k");
  EXPECT_TRUE(ExitedWith(pty.WaitExit(), 0));
  EXPECT_TRUE(pty.TermiosUnchanged());
}

// How often `part` occurs in `text`.
inline std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Back at the menu prompt after a utility's job stopped exactly once (the
// stand-in shell says "[job stopped" at each stop), then the end from there.
inline void ExitFromMenuAfterOneStop(PtySession& pty) {
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  EXPECT_EQ(Count(pty.output(), "[job stopped"), 1u);
  pty.Settle();
  ExitFromMenu(pty);
}

inline bool ExitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

inline bool KilledBy(std::optional<int> status, int signal_number) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number;
}

}  // namespace kx::e2e
