// SPDX-License-Identifier: MIT
// The benchmark's table: one row for each figure, set against its anchor,
// and the small statistics the groups share.
#pragma once

#include <string>
#include <vector>

#include "bench/pty_runner.hpp"

namespace kx::bench {

struct Row {
  std::string name;
  double value;
  double anchor;  // 0: no anchor
  std::string anchor_name;
  std::string unit;
  std::string goal;
  bool met;
};

void Add(Row row);
// Prints every row; whether every goal was met.
bool PrintTable();

double Median(std::vector<double> v);
double Percentile(std::vector<double> v, double p);
double MsSince(Clock::time_point t);

// The environment the program and its anchors run with.
std::vector<std::string> Environment(const std::string& home);

// Where the benchmark's own programs are: the anchors and the stand-in utility.
struct Tools {
  std::string program;  // the menu under test
  std::string anchors;  // kaldorex_bench_anchors
  std::string utility;  // kaldorex_bench_utility
  std::string memory;   // kaldorex_bench_memory
  std::string tmp;      // a scratch directory, removed at the end
};

}  // namespace kx::bench
