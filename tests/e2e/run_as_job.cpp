// SPDX-License-Identifier: MIT
#include "e2e/run_as_job.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <initializer_list>

namespace kx::e2e {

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
  sigset_t told;
  sigemptyset(&told);
  sigaddset(&told, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &told, nullptr);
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
    if (!WIFSTOPPED(status)) {
      const int shell_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (on_stop != OnStop::FgWhenTold) _exit(shell_status);
      const std::string ended = "[job ended " + std::to_string(shell_status) + "]\r\n";
      say(ended.c_str());
      for (;;) ::pause();
    }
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
    if (on_stop == OnStop::FgWhenTold) {
      int signal_number = 0;
      ::sigwait(&told, &signal_number);
    } else {
      ::usleep(600 * 1000);
    }
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
    say("[job continued]\r\n");
  }
}

}  // namespace kx::e2e
