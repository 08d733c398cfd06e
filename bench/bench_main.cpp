// SPDX-License-Identifier: MIT
// The benchmarks, side by side with their anchors, printed as one table.
//   kaldorex_bench [PROGRAM [--only GROUP]]  runs everything, or one group
//                             (needs build/kaldorex and dialog)
// The anchors are kaldorex_bench_anchors, the launch benchmark starts
// kaldorex_bench_utility as WCFILE, and kaldorex_bench_memory reads the
// memory figures; all are found beside this program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "bench/measures.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace kx::bench;
  const fs::path self = fs::canonical("/proc/self/exe");
  // --only GROUP runs one group of rows.
  std::string only;
  if (argc > 3 && std::strcmp(argv[2], "--only") == 0) only = argv[3];
  Tools tools;
  tools.program = fs::absolute(argc > 1 ? fs::path(argv[1]) : self.parent_path() / "kaldorex").string();
  tools.anchors = (self.parent_path() / "kaldorex_bench_anchors").string();
  tools.utility = (self.parent_path() / "kaldorex_bench_utility").string();
  tools.memory = (self.parent_path() / "kaldorex_bench_memory").string();
  for (const std::string& needed : {tools.program, tools.anchors, tools.utility, tools.memory}) {
    if (!fs::exists(needed)) {
      std::fprintf(stderr, "no program at %s\n", needed.c_str());
      return 2;
    }
  }
  char pattern[] = "/tmp/kx-bench.XXXXXX";
  tools.tmp = ::mkdtemp(pattern);

  const std::pair<const char*, std::function<void()>> groups[] = {
      {"bytes", [] { MeasureScreenBytes(); }},
      {"start", [&] { MeasureStart(tools); }},
      {"echo", [&] { MeasureEcho(tools); }},
      {"launch", [&] { MeasureLaunch(tools); }},
      {"redirected", [&] { MeasureRedirected(tools); }},
      {"shell", [&] { MeasureShellDrop(tools); }},
      {"nodes", [&] { MeasureNodes(tools); }},
      {"typing", [&] { MeasureTyping(tools); }},
      {"idle", [&] { MeasureIdle(tools); }},
      {"paint", [&] { MeasurePaintTime(argv[0]); }},
  };
  bool known = only.empty();
  for (const auto& [name, measure] : groups) {
    if (!only.empty() && only != name) continue;
    known = true;
    measure();
  }
  fs::remove_all(tools.tmp);
  if (!known) {
    std::fprintf(stderr, "no group %s\n", only.c_str());
    return 2;
  }
  return PrintTable() ? 0 : 1;
}
