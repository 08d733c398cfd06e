// SPDX-License-Identifier: MIT
#include "e2e/run_as_job.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <initializer_list>

#include "support/session_processes.hpp"

namespace kx::e2e {

namespace {

// Waits until every process of the job's group has stopped, for up to
// ten seconds. The leader's stop is told first; a program one level down
// (under a wrapper) stops itself only once it has put the terminal back,
// and what the terminal is left in is read after that.
void AwaitWholeJobStopped(pid_t job) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!test::GroupStopped(job) && std::chrono::steady_clock::now() < deadline) ::usleep(5000);
}

}  // namespace

void RunAsJob() { RunAsJobThat(OnStop::Fg); }

void RunAsJobThat(OnStop on_stop) {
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
    AwaitWholeJobStopped(job);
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
    // The operator's moment before typing fg: a test looks at the stopped
    // job meanwhile.
    ::usleep(600 * 1000);
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
    say("[job continued]\r\n");
  }
}

}  // namespace kx::e2e
