#include "bench/pty_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kx::bench {

namespace {
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& dir) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = env;
  started_ = Clock::now();
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<char*> e;
    for (auto& s : environment) e.push_back(s.data());
    e.push_back(nullptr);
    ::execve(a[0], a.data(), e.data());
    _exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyProgram::Pump(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    ::usleep(1000);  // the program has ended: nothing more will come
    return false;
  }
  const std::size_t before = output_.size();
  output_.append(buffer, static_cast<std::size_t>(n));
  // Answer a cursor position query the way a terminal would.
  const std::size_t look = before >= 3 ? before - 3 : 0;
  for (std::size_t at = output_.find("\x1b[6n", look); answer_reports_ && at != std::string::npos;
       at = output_.find("\x1b[6n", at + 4)) {
    const ssize_t ignored = ::write(master_, "\x1b[1;1R", 6);
    (void)ignored;
  }
  return true;
}

long PtyProgram::ProportionalSetKb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "Pss:" && in >> kb) return kb;
    in.ignore(1 << 10, '\n');
  }
  return 0;
}

bool PtyProgram::ReadUntil(std::string_view marker, std::size_t from, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.find(marker, from) == std::string::npos) {
    if (MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

void PtyProgram::Drain(int quiet_ms) {
  while (Pump(quiet_ms)) {
  }
}

void PtyProgram::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      Pump(5);
    }
  }
}

void PtyProgram::CloseMaster() {
  ::close(master_);
  master_ = -1;
}

void PtyProgram::Kill(int signal_number) { ::kill(pid_, signal_number); }

bool PtyProgram::Wait(int timeout_ms, double* cpu_seconds, long* max_rss_kb) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      reaped_ = true;
      if (cpu_seconds) {
        *cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      }
      if (max_rss_kb) *max_rss_kb = usage.ru_maxrss;
      return true;
    }
    if (MsLeft(deadline) == 0) return false;
    if (master_ >= 0) {
      Pump(1);
    } else {
      ::usleep(500);
    }
  }
}

double PtyProgram::CpuSecondsSoFar() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double PtyProgram::CpuSecondsPrecise() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

}  // namespace kx::bench
