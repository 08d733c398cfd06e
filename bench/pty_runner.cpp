// SPDX-License-Identifier: MIT
#include "bench/pty_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/processes.hpp"

namespace kx::bench {

// Starts a program through the shared pseudo-terminal runner and reads its CPU time and memory.
// While it runs the figures come from /proc, and those readers give 0 when their entry cannot be
// read. After the end they come from the runner, and Wait fills them in only when the program
// ended in time.
PtyProgram::PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& dir) {
  test::PtyStart start;
  start.argv = argv;
  start.environment = env;
  start.directory = dir;
  Start(start);
}

bool PtyProgram::Wait(int timeout_ms, double* cpu, long* rss_kb) {
  // Steps of a millisecond: the end after a hang-up is one of the figures.
  if (!WaitExit(timeout_ms, 1)) return false;
  if (cpu) *cpu = cpu_seconds();
  if (rss_kb) *rss_kb = max_rss_kb();
  return true;
}

std::vector<MemoryFigures> ReadMemory(const std::string& reader, const std::vector<pid_t>& pids) {
  std::vector<std::string> args = {reader};
  for (const pid_t pid : pids) args.push_back(std::to_string(pid));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t child = 0;
  char* no_environment[] = {nullptr};
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), no_environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (spawned == 0) ::waitpid(child, nullptr, 0);
  std::vector<MemoryFigures> figures;
  std::istringstream lines(text);
  MemoryFigures f;
  while (lines >> f.pss_kb >> f.rss_kb >> f.minor_faults >> f.major_faults) figures.push_back(f);
  figures.resize(pids.size());  // a reader that failed reads as nothing
  return figures;
}

double PtyProgram::CpuSecondsSoFar() const {
  const std::string utime = test::ProcStatField(pid(), 14);
  const std::string stime = test::ProcStatField(pid(), 15);
  if (utime.empty() || stime.empty()) return 0;
  // Both fields count clock ticks: at 100 a second, 150 user and 50 system ticks give 2.0 seconds.
  return static_cast<double>(std::stol(utime) + std::stol(stime)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double PtyProgram::CpuSecondsPrecise() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

}  // namespace kx::bench
