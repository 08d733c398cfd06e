// SPDX-License-Identifier: MIT
// The program in a real terminal emulator: a tmux server of the test's own
// (a private socket, no configuration but the test's), whose pane state
// (#{insert_flag}, #{alternate_on}, ...) says what the terminal was left in.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "support/processes.hpp"
#include "support/way_to_menu.hpp"

namespace kx::e2e {

class TmuxSession {
 public:
  TmuxSession() {
    static int count = 0;
    socket_ = "kx-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    // The pane stays after the program, so that its end can be looked at.
    config_ = dir_.path() + "/tmux.conf";
    WriteExecutable(config_, "set -g remain-on-exit on\nset -g status off\n");
  }
  ~TmuxSession() { Run({"kill-server"}); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `argv` in an 80x25 pane with exactly `environment`.
  bool Start(const std::vector<std::string>& environment, const std::vector<std::string>& argv) {
    std::vector<std::string> args = {"new-session", "-d", "-x", "80", "-y", "25", "--", "env", "-i"};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), argv.begin(), argv.end());
    return Run(args).has_value();
  }
  // A pane format, such as "#{insert_flag}"; "" once tmux is gone.
  std::string Display(const std::string& format) {
    std::string out = Run({"display-message", "-p", format}).value_or("");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string Screen() { return Run({"capture-pane", "-p"}).value_or(""); }
  void Type(std::string_view text) { Run({"send-keys", "-l", std::string(text)}); }
  void Enter() { Run({"send-keys", "Enter"}); }
  // Waits until `done` holds, looking again every few milliseconds.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ::usleep(20 * 1000);
    }
    return true;
  }
  bool WaitForText(std::string_view text, int timeout_ms = 10000) {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, timeout_ms);
  }
  // Waits for the program in the pane to end: tmux has reaped it, or it is
  // gone or a zombie and the terminal shows the cursor it hands back last
  // (a busy tmux server may be slow to reap it).
  bool WaitForEnd(int timeout_ms = 10000) {
    const std::string pane = Display("#{pane_pid}");
    return WaitUntil(
        [&] {
          if (Display("#{pane_dead}") == "1") return true;
          const char state = pane.empty() ? '?' : test::StateOf(static_cast<pid_t>(std::stol(pane)));
          return (state == '?' || state == 'Z') && Display("#{cursor_flag}") == "1";
        },
        timeout_ms);
  }

 private:
  // Runs tmux on the test's socket: what it printed, nullopt when it failed.
  std::optional<std::string> Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"tmux", "-L", socket_, "-f", config_};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execvp("tmux", argv.data());
      _exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
  }

  TempDir dir_;
  std::string socket_;
  std::string config_;
};

// Through the set-up answers, the key pause, the title and about screens.
inline void GoToMenu(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.WaitForText("Please enter your WC HOME directory:")) << tmux.Screen();
  tmux.Type("WC30\r");
  ASSERT_TRUE(tmux.WaitForText("Please enter the drive letter WC is on:")) << tmux.Screen();
  tmux.Type("C:\r");
  const bool at_menu = test::PassToMenu([&tmux](std::string_view key) { tmux.Type(key); },
                                        [&tmux](std::string_view text) { return tmux.WaitForText(text); });
  ASSERT_TRUE(at_menu) << tmux.Screen();
}

}  // namespace kx::e2e
