// SPDX-License-Identifier: MIT
// The benchmarks' programs in a pseudo-terminal (the tests' runner, whose
// terminal answers the cursor position query), with the figures read from
// /proc while they run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_process.hpp"

namespace kx::bench {

using Clock = test::PtyClock;

class PtyProgram : public test::PtyProcess {
 public:
  // Starts argv in an 80x25 terminal with the system's default settings.
  PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir = "");

  // Waits for the end; the CPU seconds and peak resident kilobytes it used.
  bool Wait(int timeout_ms, double* cpu_seconds, long* max_rss_kb);
  // User plus system CPU so far, from /proc (in clock ticks' steps).
  double CpuSecondsSoFar() const;
  // CPU time so far to the nanosecond, from /proc/PID/schedstat.
  double CpuSecondsPrecise() const;
};

// Memory figures of a running process.
struct MemoryFigures {
  long pss_kb = 0;  // proportional set size: shared pages divided among their users
  long rss_kb = 0;
  long minor_faults = 0;
  long major_faults = 0;
};

// The figures of `pids` now, read by `reader` (kaldorex_bench_memory), a
// process that maps no shared library: this benchmark maps ncurses and
// libtinfo, and a reader that did would take a share of their pages from
// every process it measures.
std::vector<MemoryFigures> ReadMemory(const std::string& reader, const std::vector<pid_t>& pids);

}  // namespace kx::bench
