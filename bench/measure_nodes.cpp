// SPDX-License-Identifier: MIT
// A multi-node BBS host (many instances waiting at the main menu at once)
// and an operator typing one menu loop a key at a time.
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "bench/measures.hpp"

namespace kx::bench {

namespace {

// The PSS each of `count` instances adds after the first, read while all of
// them wait at their menus; `start` starts one and says whether it got there.
struct Nodes {
  std::vector<std::unique_ptr<PtyProgram>> programs;
  int at_menu = 0;
  double added_kb = 0;
};

Nodes StartNodes(const Tools& tools, int count,
                 const std::function<std::unique_ptr<PtyProgram>(bool* at_menu)>& start) {
  Nodes nodes;
  for (int i = 0; i < count; ++i) {
    bool at_menu = false;
    nodes.programs.push_back(start(&at_menu));
    nodes.at_menu += at_menu ? 1 : 0;
  }
  for (auto& p : nodes.programs) p->Drain(5);
  std::vector<pid_t> pids;
  for (const auto& p : nodes.programs) pids.push_back(p->pid());
  const std::vector<MemoryFigures> memory = ReadMemory(tools.memory, pids);
  double all_kb = 0;
  for (const MemoryFigures& m : memory) all_kb += static_cast<double>(m.pss_kb);
  nodes.added_kb = (all_kb - static_cast<double>(memory.front().pss_kb)) / (count - 1);
  return nodes;
}

}  // namespace

void MeasureNodes(const Tools& tools) {
  constexpr int kNodes = 64;
  Nodes dialogs = StartNodes(tools, kNodes, [&](bool* at_menu) {
    auto p = std::make_unique<PtyProgram>(DialogMenu(), Environment(tools.tmp));
    *at_menu = p->ReadUntil("Exit KALDOREX!");
    p->Drain(30);
    return p;
  });
  dialogs.programs.clear();  // ended before the program's nodes start
  Nodes nodes = StartNodes(tools, kNodes, [&](bool* at_menu) {
    auto p = std::make_unique<PtyProgram>(std::vector<std::string>{tools.program}, Environment(tools.tmp));
    p->Write("WC30\rC:\rkta");
    *at_menu = p->ReadUntil("selection...");
    p->Drain(30);
    return p;
  });
  std::vector<double> cpu0;
  for (const auto& p : nodes.programs) cpu0.push_back(p->CpuSecondsPrecise());
  std::this_thread::sleep_for(std::chrono::seconds(10));
  double cpu = 0;
  for (std::size_t i = 0; i < nodes.programs.size(); ++i) cpu += nodes.programs[i]->CpuSecondsPrecise() - cpu0[i];
  const bool all_there = nodes.at_menu == kNodes && dialogs.at_menu == kNodes;
  Add({"nodes: PSS added by each of 64 instances", nodes.added_kb, dialogs.added_kb, "each of 64 dialogs", "KB",
       "<= 200 KB", all_there && nodes.added_kb <= 200});
  Add({"nodes: CPU of 64 instances in 10 s of waiting", cpu, 0, "", "s", "0.00",
       nodes.at_menu == kNodes && cpu < 0.005});
}

void MeasureTyping(const Tools& tools) {
  PtyProgram p({tools.program}, Environment(tools.tmp));
  if (!StartAtMenu(p)) {
    std::fprintf(stderr, "the program did not start for the typing operator\n");
    return;
  }
  p.Drain(30);
  constexpr int kLoops = 200;
  const std::size_t bytes0 = p.output().size();
  const double cpu0 = p.CpuSecondsPrecise();
  int loops = 0;
  // Each key waits for what it brings, as an operator watching the screen does.
  for (; loops < kLoops; ++loops) {
    std::size_t from = p.output().size();
    p.Write("9");
    if (!p.ReadUntil("9", from, 2000)) break;
    from = p.output().size();
    p.Write("9");
    if (!p.ReadUntil("9", from, 2000)) break;
    from = p.output().size();
    p.Write("\r");
    if (!p.ReadUntil("Press any key", from, 2000)) break;
    from = p.output().size();
    p.Write("k");
    if (!p.ReadUntil("selection...", from, 2000)) break;
  }
  p.Drain(20);
  const double bytes = static_cast<double>(p.output().size() - bytes0) / kLoops;
  const double cpu_us = (p.CpuSecondsPrecise() - cpu0) * 1e6 / kLoops;
  // The least: the two characters echoed, then the not-available screen and the menu, each erased first.
  const double least = 2 + LeastScreenBytes("not available") + LeastScreenBytes("main menu");
  Add({"typing: bytes of one 99, Enter, key loop", bytes, least, "tight bound", "B", "-", loops == kLoops});
  Add({"typing: CPU of one 99, Enter, key loop", cpu_us, 0, "", "us", "-", loops == kLoops});
  for (const int baud : {9600, 2400}) AddLinkRow("not-available round trip", baud, bytes, least);
}

}  // namespace kx::bench
