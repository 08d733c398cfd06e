// SPDX-License-Identifier: MIT
#include "bench/pty_runner.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace kx::bench {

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
    in.ignore(1 << 10, '\n');
  }
  return 0;
}

double PtyProgram::CpuSecondsSoFar() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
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
  std::ifstream in("/proc/" + std::to_string(pid()) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

}  // namespace kx::bench
