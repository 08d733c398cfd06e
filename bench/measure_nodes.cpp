// SPDX-License-Identifier: MIT
// A multi-node BBS host (many instances waiting at the main menu at once)
// and an operator typing one menu loop a key at a time.
#include <cstdio>
#include <memory>
#include <thread>

#include "bench/measures.hpp"

namespace kx::bench {

void MeasureNodes(const Tools& tools) {
  constexpr int kNodes = 64;
  std::vector<std::unique_ptr<PtyProgram>> nodes;
  auto start_node = [&] {
    auto p = std::make_unique<PtyProgram>(std::vector<std::string>{tools.program}, Environment(tools.tmp));
    p->Write("WC30\rC:\rkta");
    const bool at_menu = p->ReadUntil("selection...");
    p->Drain(30);
    nodes.push_back(std::move(p));
    return at_menu;
  };
  if (!start_node()) {
    std::fprintf(stderr, "the first node did not reach its menu\n");
    return;
  }
  const double first_kb = static_cast<double>(nodes[0]->ProportionalSetKb());
  int at_menu = 1;
  for (int i = 1; i < kNodes; ++i) at_menu += start_node() ? 1 : 0;
  for (auto& p : nodes) p->Drain(5);
  double all_kb = 0;
  for (const auto& p : nodes) all_kb += static_cast<double>(p->ProportionalSetKb());
  const double added_kb = (all_kb - first_kb) / (kNodes - 1);
  std::vector<double> cpu0;
  for (const auto& p : nodes) cpu0.push_back(p->CpuSecondsPrecise());
  std::this_thread::sleep_for(std::chrono::seconds(10));
  double cpu = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) cpu += nodes[i]->CpuSecondsPrecise() - cpu0[i];
  Add({"nodes: PSS added by each of 64 instances", added_kb, first_kb, "the first instance", "KB", "<= 250 KB",
       at_menu == kNodes && added_kb <= 250});
  Add({"nodes: CPU of 64 instances in 10 s of waiting", cpu, 0, "", "s", "0.00", at_menu == kNodes && cpu < 0.005});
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
