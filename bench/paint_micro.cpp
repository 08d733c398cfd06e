// SPDX-License-Identifier: MIT
// Google Benchmark: painting one changed cell against a full repaint of the menu.
#include <benchmark/benchmark.h>

#include <map>

#include "bench/measures.hpp"
#include "bench/screen_bytes.hpp"
#include "bench/table.hpp"
#include "platform/renderer.hpp"

namespace kx::bench {
namespace {

// Times two ways of painting the main menu through the renderer and adds them to the table as one
// row. Both benchmarks work from one menu, drawn on first use and kept. The reporter stores each
// run's time under its benchmark name, and the row is built from those times after the runs end.
const console::Screen& MainMenuScreen() {
  static const console::Screen menu = [] {
    for (const ScreenSample& s : DrawEveryScreen()) {
      if (s.name == "main menu") return s.screen;
    }
    return console::Screen(80, 25);
  }();
  return menu;
}

void BM_PaintOneChangedCell(benchmark::State& state) {
  const console::Screen& menu = MainMenuScreen();
  platform::Renderer renderer(true);
  std::string out;
  // Painted once outside the timed loop, so the first full paint is not counted.
  renderer.Paint(menu.grid(), {}, {}, out);
  console::Screen changed = menu;
  int i = 0;
  platform::PaintEvents events;
  events.dirty_rows.set(18);  // row 19, the prompt's
  for (auto _ : state) {
    out.clear();
    // The digit moves on at each pass and wraps (i = 10 gives '0' again), so consecutive paints
    // differ.
    changed.grid().at(19, 51).glyph = static_cast<std::uint8_t>('0' + (i++ % 10));
    renderer.Paint(changed.grid(), events, {}, out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_PaintFullMenu(benchmark::State& state) {
  const console::Screen& menu = MainMenuScreen();
  platform::Renderer renderer(true);
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Without this, later passes would repaint a grid the renderer has already sent.
    renderer.Forget();
    renderer.Paint(menu.grid(), {}, {}, out);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_PaintOneChangedCell);
BENCHMARK(BM_PaintFullMenu);

class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

void MeasurePaintTime(char* program_name) {
  int argc = 1;
  char* argv[] = {program_name, nullptr};
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double one = reporter.times["BM_PaintOneChangedCell"];
  const double full = reporter.times["BM_PaintFullMenu"];
  // The renderer's own cost, unanchored: a ratio of the program to itself would say nothing of a floor.
  Add({"paint time: one changed cell", one, 0, "", "ns", "-", true});
  Add({"paint time: full menu repaint", full, 0, "", "ns", "-", true});
}

}  // namespace kx::bench
