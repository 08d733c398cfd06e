// SPDX-License-Identifier: MIT
#include "support/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "support/cursor_report.hpp"
#include "support/session_processes.hpp"

namespace kx::test {

int MsLeft(PtyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PtyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0) {
    // The child leads a session of its own (login_tty): whatever of it is
    // still running goes, the program and what it left behind. Once the
    // child is reaped its number may be a new process's; the session is
    // then no longer known to be ours unless nobody has the number.
    if (!status_ || !std::filesystem::exists("/proc/" + std::to_string(pid_))) KillSession(pid_);
    if (!status_) {
      ::kill(pid_, SIGKILL);
      Reap(0);
    }
  }
  if (master_ >= 0) ::close(master_);
}

void PtyProcess::Start(const PtyStart& start) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(start.cols);
  ws.ws_row = static_cast<unsigned short>(start.rows);
  // Copies made before the fork: the child only takes pointers into them.
  std::vector<std::string> args = start.argv;
  std::vector<std::string> env = start.environment;
  started_ = PtyClock::now();
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, start.settings, &ws) != 0) throw std::runtime_error("openpty failed");
  // Read before the program exists: once it runs it may have changed them.
  ::tcgetattr(master_, &initial_settings_);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave) != 0) _exit(125);
    if (!start.directory.empty() && ::chdir(start.directory.c_str()) != 0) _exit(126);
    if (!start.stdin_path.empty()) {
      const int fd = ::open(start.stdin_path.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) _exit(126);
      ::close(fd);
    }
    if (start.child_setup) start.child_setup();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(slave);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

std::string PtyProcess::AnswerAtHome(std::size_t from) const {
  std::string answers;
  // A question split over two reads is found too.
  const std::size_t look = from >= kCursorQuery.size() - 1 ? from - (kCursorQuery.size() - 1) : 0;
  for (std::size_t at = output_.find(kCursorQuery, look); at != std::string::npos;
       at = output_.find(kCursorQuery, at + kCursorQuery.size())) {
    answers += CursorReport(1, 1);
  }
  return answers;
}

bool PtyProcess::Pump(int timeout_ms) {
  if (master_ < 0) {
    ::usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
    Reap(WNOHANG);
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // The program has ended (EIO once every slave descriptor is closed).
    if (!Reap(WNOHANG)) ::usleep(2000);
    return false;
  }
  const std::size_t before = output_.size();
  output_.append(buffer, static_cast<std::size_t>(n));
  const std::string answers = terminal_ ? terminal_(std::string_view(output_).substr(before)) : AnswerAtHome(before);
  if (answer_reports_ && !answers.empty()) {
    const ssize_t ignored = ::write(master_, answers.data(), answers.size());
    (void)ignored;
  }
  return true;
}

bool PtyProcess::ReadUntil(std::string_view marker, std::size_t from, int timeout_ms) {
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.find(marker, from) == std::string::npos) {
    if (MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

void PtyProcess::Drain(int quiet_ms, int timeout_ms) {
  if (timeout_ms < 0) {
    while (Pump(quiet_ms)) {
    }
    return;
  }
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (MsLeft(deadline) > 0 && Pump(std::min(quiet_ms, MsLeft(deadline)))) {
  }
}

void PtyProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      Pump(10);
    }
  }
}

std::optional<int> PtyProcess::WaitExit(int timeout_ms, int step_ms) {
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Reap(WNOHANG) && MsLeft(deadline) > 0) Pump(std::min(step_ms, MsLeft(deadline)));
  // What it wrote last, before the end.
  while (master_ >= 0 && Pump(0)) {
  }
  return status_;
}

bool PtyProcess::Reap(int options) {
  if (status_ || pid_ <= 0) return status_.has_value();
  int status = 0;
  rusage usage{};
  if (::wait4(pid_, &status, options, &usage) != pid_) return false;
  status_ = status;
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  max_rss_kb_ = usage.ru_maxrss;
  return true;
}

void PtyProcess::Signal(int signal_number) { ::kill(pid_, signal_number); }

void PtyProcess::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyProcess::Resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

int PtyProcess::UnreadOutputBytes() const {
  int waiting = 0;
  return ::ioctl(master_, FIONREAD, &waiting) == 0 ? waiting : -1;
}

std::string PtyProcess::TakeUnreadInput() {
  const char* name = ::ptsname(master_);
  const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
  if (slave < 0) return "<no terminal>";
  // Out of the line mode for a moment, so that a line not yet ended (a
  // cursor report has no line end) is read too.
  termios line{};
  ::tcgetattr(slave, &line);
  termios raw = line;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave, TCSANOW, &raw);
  std::string unread;
  char buffer[4096];
  for (ssize_t n; (n = ::read(slave, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<std::size_t>(n));
  ::tcsetattr(slave, TCSANOW, &line);
  ::close(slave);
  return unread;
}

termios PtyProcess::CurrentTermios() const {
  termios now{};
  ::tcgetattr(master_, &now);
  return now;
}

}  // namespace kx::test
