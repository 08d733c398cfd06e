// SPDX-License-Identifier: MIT
#include "bench/table.hpp"

#include <algorithm>
#include <cstdio>

namespace kx::bench {

namespace {
// Collects the rows of the measures in one shared list and prints them in the order they were
// added; the statistics sort their own copies, so a caller's samples keep their order.
std::vector<Row> g_rows;
}  // namespace

void Add(Row row) { g_rows.push_back(std::move(row)); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
  return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  // The cap keeps p = 1 in range: with 10 samples the index 10 becomes 9.
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<std::string> Environment(const std::string& home) {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + home, "PATH=/usr/bin:/bin"};
}

bool PrintTable() {
  std::printf("%-52s %10s %10s  %-20s %7s  %-17s %s\n", "measure", "value", "anchor", "anchor is", "ratio", "goal",
              "met");
  bool all = true;
  for (const Row& r : g_rows) {
    char anchor[32] = "-";
    char ratio[32] = "-";
    // An anchor of 0 leaves both columns as dashes, and nothing is divided by it.
    if (r.anchor > 0) {
      std::snprintf(anchor, sizeof anchor, "%.2f", r.anchor);
      std::snprintf(ratio, sizeof ratio, "%.3f", r.value / r.anchor);
    }
    std::printf("%-52s %10.2f %10s  %-20s %7s  %-17s %s  (%s)\n", r.name.c_str(), r.value, anchor,
                r.anchor_name.c_str(), ratio, r.goal.c_str(), r.met ? "yes" : "NO", r.unit.c_str());
    all = all && r.met;
  }
  return all;
}

}  // namespace kx::bench
