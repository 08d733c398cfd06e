// SPDX-License-Identifier: MIT
#include "bench/pty_runner.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/proc_stat.hpp"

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

long PtyProgram::ProportionalSetKb() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "Pss:" && in >> kb) return kb;
    // Not the wanted key: the rest of its line is skipped so the next read starts on a key.
    in.ignore(1 << 10, '\n');
  }
  return 0;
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
