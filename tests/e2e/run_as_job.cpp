// SPDX-License-Identifier: MIT
#include "e2e/run_as_job.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/visible_text.hpp"
#include "support/immediate_reads.hpp"
#include "support/processes.hpp"

namespace kx::e2e {

namespace {

void Say(std::string_view text) {
  const ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

// What the terminal holds or brings within a second, read as a shell's
// line editor reads at its prompt (no line mode), in a printable form
// (control bytes as \xNN).
std::string ReadAsTheShell() {
  std::string read;
  {
    const test::ImmediateReads reads(STDIN_FILENO);
    for (int i = 0; i < 100; ++i) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return platform::VisibleText(read);
}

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
  sigset_t told;
  sigemptyset(&told);
  sigaddset(&told, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &told, nullptr);
  termios line_mode{};
  ::tcgetattr(STDIN_FILENO, &line_mode);
  ::tcsetpgrp(STDIN_FILENO, job);
  int stops = 0;
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) _exit(126);
    if (!WIFSTOPPED(status)) {
      const int shell_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (on_stop != OnStop::FgWhenTold) _exit(shell_status);
      const std::string ended = "[job ended " + std::to_string(shell_status) + "]\r\n";
      Say(ended);
      for (;;) ::pause();
    }
    AwaitWholeJobStopped(job);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    termios now{};
    ::tcgetattr(STDIN_FILENO, &now);
    ++stops;
    if (on_stop == OnStop::KillThenContinue) {
      if (stops > 1) {
        Say("\r\n[job stopped again]\r\n");
        ::kill(-job, SIGKILL);
        continue;
      }
      Say("\r\n[job stopped, killed]\r\n");
      ::kill(-job, SIGTERM);
      ::kill(-job, SIGCONT);
      continue;
    }
    Say((now.c_lflag & ICANON) && (now.c_lflag & ECHO) ? "\r\n[job stopped, line mode]\r\n"
                                                       : "\r\n[job stopped, raw]\r\n");
    if (on_stop == OnStop::FgInLineMode) ::tcsetattr(STDIN_FILENO, TCSANOW, &line_mode);
    if (on_stop == OnStop::ReadInputThenFg) {
      const std::string read = ReadAsTheShell();
      Say(read.empty() ? "[shell read nothing]\r\n" : "[shell read " + read + "]\r\n");
    } else if (on_stop == OnStop::FgWhenTold) {
      int signal_number = 0;
      ::sigwait(&told, &signal_number);
    } else {
      // The operator's moment before typing fg: a test looks at the stopped
      // job meanwhile.
      ::usleep(600 * 1000);
    }
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
    Say("[job continued]\r\n");
  }
}

}  // namespace kx::e2e
