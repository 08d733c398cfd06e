// A small pseudo-terminal runner: starts a program, answers the cursor
// position query as a terminal would, and times what comes back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kx::bench {

using Clock = std::chrono::steady_clock;

class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir = "");
  ~PtyProgram();

  // Reads until `marker` shows in what arrived since `from`; false on timeout.
  bool ReadUntil(std::string_view marker, std::size_t from = 0, int timeout_ms = 10000);
  // Reads whatever comes for up to `quiet_ms` of silence.
  void Drain(int quiet_ms = 50);
  void Write(std::string_view bytes);
  void CloseMaster();
  // Waits for the end; the CPU seconds and peak resident kilobytes it used.
  bool Wait(int timeout_ms, double* cpu_seconds, long* max_rss_kb);
  void Kill(int signal_number);
  // User plus system CPU so far, from /proc (in clock ticks' steps).
  double CpuSecondsSoFar() const;
  // CPU time so far to the nanosecond, from /proc/PID/schedstat.
  double CpuSecondsPrecise() const;

  // Whether it answers the cursor position query (a terminal that never does).
  void SetAnswerReports(bool answer) { answer_reports_ = answer; }
  // Proportional set size now, from /proc/PID/smaps_rollup, in kilobytes.
  long ProportionalSetKb() const;

  const std::string& output() const { return output_; }
  Clock::time_point started() const { return started_; }

 private:
  bool Pump(int timeout_ms);
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool answer_reports_ = true;
  std::string output_;
  Clock::time_point started_;
};

}  // namespace kx::bench
