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
#include "support/immediate_reads.hpp"
#include "support/processes.hpp"

namespace kx::test {

// Runs a program on the slave side of a pseudo-terminal and plays the terminal on the master side.
// Start forks and executes it. From then on its output is read in Pump alone, and ReadUntil,
// Drain, Write and WaitExit go through it, so output_ grows and cursor questions get their answers
// whichever of them is running. Reap records the wait status once, and WaitExit and the destructor
// rely on that record. Nothing happens in the background: a program waiting for an answer gets it
// only while one of these calls is active.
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
    // login_tty makes the slave the controlling terminal of a new session and its descriptors 0 to
    // 2. Failures leave by _exit, which skips the exit handlers and unflushed buffers copied from
    // the parent: 125 for the terminal, 126 for the directory or input file, 127 for the exec.
    if (::login_tty(slave) != 0) _exit(125);
    if (!start.directory.empty() && ::chdir(start.directory.c_str()) != 0) _exit(126);
    if (!start.stdin_path.empty()) {
      // Opened after the chdir, so a relative path counts from start.directory.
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
  // The question is 4 bytes long, so the search backs up 3: from 10 it starts at 7. A question
  // that ended before offset 10 began at 6 or earlier and is not answered twice.
  for (std::size_t at = output_.find(kCursorQuery, look); at != std::string::npos;
       at = output_.find(kCursorQuery, at + kCursorQuery.size())) {
    answers += CursorReport(1, 1);
  }
  return answers;
}

std::size_t PtyProcess::ReadLimit() const {
  constexpr std::size_t kWhole = 16384;
  if (link_.bytes_per_second <= 0) return kWhole;
  // A fiftieth of a second's worth at a time, so that the pace is even.
  return std::max<std::size_t>(1, static_cast<std::size_t>(link_.bytes_per_second / 50));
}

void PtyProcess::Carried(std::size_t bytes) {
  if (link_.bytes_per_second <= 0) return;
  const auto takes = std::chrono::microseconds(static_cast<long long>(bytes) * 1000000 / link_.bytes_per_second);
  link_free_at_ = std::max(link_free_at_, PtyClock::now()) + takes;
}

void PtyProcess::Answer(std::string answers) {
  if (!answer_reports_ || answers.empty()) return;
  const bool direct = link_.answer_delays_ms.empty() && link_.bytes_per_second <= 0;
  if (direct) {
    const ssize_t ignored = ::write(master_, answers.data(), answers.size());
    (void)ignored;
    return;
  }
  const std::vector<int>& delays = link_.answer_delays_ms;
  const int delay_ms = delays.empty() ? 0 : delays[std::min(answers_given_, delays.size() - 1)];
  ++answers_given_;
  PtyClock::time_point due = PtyClock::now() + std::chrono::milliseconds(delay_ms);
  if (link_.bytes_per_second > 0) {
    due += std::chrono::microseconds(static_cast<long long>(answers.size()) * 1000000 / link_.bytes_per_second);
  }
  // A line keeps its order: no answer overtakes an earlier one.
  if (!in_flight_.empty()) due = std::max(due, in_flight_.back().due);
  in_flight_.push_back(HeldAnswer{due, std::move(answers)});
}

void PtyProcess::DeliverDueAnswers() {
  const auto now = PtyClock::now();
  std::size_t due = 0;
  while (due < in_flight_.size() && in_flight_[due].due <= now) {
    if (master_ >= 0) {
      const ssize_t ignored = ::write(master_, in_flight_[due].bytes.data(), in_flight_[due].bytes.size());
      (void)ignored;
    }
    ++due;
  }
  in_flight_.erase(in_flight_.begin(), in_flight_.begin() + static_cast<std::ptrdiff_t>(due));
}

bool PtyProcess::Pump(int timeout_ms) {
  if (master_ < 0) {
    ::usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
    Reap(WNOHANG);
    return false;
  }
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    DeliverDueAnswers();
    // Not past the moment the next held answer is due, and through a paced
    // link not before it has carried the bytes read last.
    int wait_ms = MsLeft(deadline);
    if (!in_flight_.empty()) wait_ms = std::min(wait_ms, MsLeft(in_flight_.front().due) + 1);
    // Once the program has ended, what it left is read at once.
    const bool link_free = PtyClock::now() >= link_free_at_ || status_.has_value();
    if (!link_free) {
      ::usleep(static_cast<useconds_t>(std::min(wait_ms, MsLeft(link_free_at_) + 1)) * 1000);
      if (MsLeft(deadline) == 0) {
        DeliverDueAnswers();
        return false;
      }
      continue;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) {
      if (MsLeft(deadline) > 0) continue;  // an answer fell due first
      DeliverDueAnswers();
      return false;
    }
    break;
  }
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, ReadLimit()));
  if (n <= 0) {
    // The program has ended (EIO once every slave descriptor is closed).
    if (!Reap(WNOHANG)) ::usleep(2000);
    return false;
  }
  Carried(static_cast<std::size_t>(n));
  const std::size_t before = output_.size();
  output_.append(buffer, static_cast<std::size_t>(n));
  Answer(terminal_ ? terminal_(std::string_view(output_).substr(before)) : AnswerAtHome(before));
  return true;
}

bool PtyProcess::ReadUntil(std::string_view marker, std::size_t from, int timeout_ms) {
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  // Each round searches again from `from`, so a marker split over several reads is found, and one
  // already there needs no read.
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
      // The rest of the bytes is dropped. A full input queue gives EAGAIN instead, and pumping
      // then lets the program get on and read.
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
  // A second wait would find no child, and a pid_ of -1 would make wait4 take any child of this
  // process.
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
  std::string unread;
  {
    // Out of the line mode for a moment, so that a line not yet ended is
    // read too.
    const ImmediateReads reads(slave);
    char buffer[4096];
    for (ssize_t n; (n = ::read(slave, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(slave);
  return unread;
}

termios PtyProcess::CurrentTermios() const {
  termios now{};
  ::tcgetattr(master_, &now);
  return now;
}

}  // namespace kx::test
