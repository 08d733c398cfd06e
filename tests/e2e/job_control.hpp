// SPDX-License-Identifier: MIT
// A job-control parent for the end-to-end tests, and a look at processes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {

// What the job-control parent does when its job stops.
enum class OnStop {
  Fg,                // says so, waits a moment, and continues it as `fg` does
  FgInLineMode,      // the same, with its own line mode put back first, as bash does
  KillThenContinue,  // `kill %1`: SIGTERM and SIGCONT, the terminal kept; a second stop is said and killed
};

// In the pseudo-terminal's child: runs the program one level down as a
// job-control shell runs a job, in its own process group in the terminal's
// foreground. When the job stops it says so (with whether the terminal is
// in a line mode with echo) and does what `on_stop` says. It ends with the
// job's status (128 + the signal of a killed job).
inline void RunAsJobThat(OnStop on_stop) {
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::signal(SIGTTOU, SIG_DFL);
    return;  // on to the program
  }
  ::setpgid(job, job);
  for (const int s : {SIGTTOU, SIGTSTP, SIGINT, SIGQUIT}) ::signal(s, SIG_IGN);
  termios line_mode{};
  ::tcgetattr(STDIN_FILENO, &line_mode);
  ::tcsetpgrp(STDIN_FILENO, job);
  auto say = [](const char* text) {
    const ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
  };
  int stops = 0;
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) _exit(126);
    if (!WIFSTOPPED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    termios now{};
    ::tcgetattr(STDIN_FILENO, &now);
    ++stops;
    if (on_stop == OnStop::KillThenContinue) {
      if (stops > 1) {
        say("\r\n[job stopped again]\r\n");
        ::kill(-job, SIGKILL);
        continue;
      }
      say("\r\n[job stopped, killed]\r\n");
      ::kill(-job, SIGTERM);
      ::kill(-job, SIGCONT);
      continue;
    }
    say((now.c_lflag & ICANON) && (now.c_lflag & ECHO) ? "\r\n[job stopped, line mode]\r\n"
                                                        : "\r\n[job stopped, raw]\r\n");
    if (on_stop == OnStop::FgInLineMode) ::tcsetattr(STDIN_FILENO, TCSANOW, &line_mode);
    ::usleep(600 * 1000);
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
    say("[job continued]\r\n");
  }
}

// An operator types fg once for each stop, so a job must stop once a Ctrl+Z.
inline void RunAsJob() { RunAsJobThat(OnStop::Fg); }

// The children of `pid`.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string list = ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find(' ', at);
    const std::string one = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!one.empty()) children.push_back(static_cast<pid_t>(std::stoi(one)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return children;
}

// The state letter of a process (R, S, T, Z, ...), or '?' once it is gone.
inline char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// Waits, reading the terminal, until a process runs `text`: those that do.
inline std::vector<pid_t> WaitForProcess(PtySession& pty, const std::string& text) {
  std::vector<pid_t> found;
  for (int i = 0; i < 100 && found.empty(); ++i) {
    pty.Settle(20, 50);
    found = ProcessesRunning(text);
  }
  return found;
}

}  // namespace kx::e2e
