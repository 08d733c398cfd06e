// SPDX-License-Identifier: MIT
// The start against dialog --menu, the memory at the first screen, and the
// first return from a failed utility on a terminal that never answers.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "bench/measures.hpp"

namespace kx::bench {

namespace fs = std::filesystem;

std::vector<std::string> DialogMenu() {
  std::vector<std::string> dialog = {"/usr/bin/dialog", "--menu", "KALDOREX", "20", "60", "11"};
  for (const char* item : {"1",  "Configure Wildcat!",
                           "2",  "Make Questionnaires",
                           "3",  "Change Wildcat! Prompt's",
                           "4",  "Draw *.BBS, *.SCR, *.RIP files",
                           "5",  "Add or modify files on BBS",
                           "6",  "Configure your modem",
                           "7",  "Renumber All Message Conferences",
                           "8",  "Repair Wildcat! Database's",
                           "9",  "Start and Configure WCPRO",
                           "10", "Drop to DOS",
                           "0",  "Exit KALDOREX!"}) {
    dialog.emplace_back(item);
  }
  return dialog;
}

namespace {

// Time from exec to the first painted screen, the memory there, and to the
// main menu with every answer typed ahead.
void MeasureStartToScreen(const Tools& tools) {
  const std::vector<std::string> dialog = DialogMenu();
  struct Sample {
    std::vector<double> ms, peak_mb, pss_mb, rss_mb, faults;
  };
  // One start: the time to the marker and the PSS there, then the peak RSS
  // once it is ended. `typed` goes to the terminal right after the exec.
  auto run = [&](const std::vector<std::string>& argv, std::string_view marker, Sample& sample,
                 std::string_view typed = {}) {
    PtyProgram p(argv, Environment(tools.tmp));
    if (!typed.empty()) p.Write(typed);
    if (!p.ReadUntil(marker)) return false;
    sample.ms.push_back(MsSince(p.started()));
    const MemoryFigures memory = ReadMemory(tools.memory, {p.pid()}).front();
    sample.pss_mb.push_back(static_cast<double>(memory.pss_kb) / 1024.0);
    sample.rss_mb.push_back(static_cast<double>(memory.rss_kb) / 1024.0);
    sample.faults.push_back(static_cast<double>(memory.minor_faults + memory.major_faults));
    p.Signal(SIGTERM);
    long kb = 0;
    if (!p.Wait(5000, nullptr, &kb)) return false;
    sample.peak_mb.push_back(static_cast<double>(kb) / 1024.0);
    return true;
  };
  Sample ours, menu, theirs;
  const bool have_dialog = fs::exists(dialog[0]);
  if (!have_dialog) std::fprintf(stderr, "dialog is not installed (apt-get install dialog)\n");
  // In turns, so all see the same load.
  for (int i = 0; i < 21; ++i) {
    if (!run({tools.program}, "directory:", ours)) std::fprintf(stderr, "the program did not paint its first screen\n");
    if (!run({tools.program}, "selection...", menu, "WC30\rC:\rkta")) std::fprintf(stderr, "no main menu\n");
    if (have_dialog && !run(dialog, "Exit KALDOREX!", theirs)) std::fprintf(stderr, "dialog did not paint\n");
  }
  const double t = Median(ours.ms), td = Median(theirs.ms);
  Add({"start: exec to first screen (median of 21)", t, td, "dialog --menu", "ms", "<= 0.45 dialog", t <= 0.45 * td});
  const double tm = Median(menu.ms);
  Add({"start: exec to main menu, answers typed ahead", tm, td, "dialog --menu", "ms", "<= 0.5 dialog",
       tm <= 0.5 * td});
  // Read by a process that maps no shared library (kaldorex_bench_memory).
  const double pss = Median(ours.pss_mb), pssd = Median(theirs.pss_mb);
  Add({"start: PSS at the first screen (median of 21)", pss, pssd, "dialog --menu", "MB", "<= 0.6 dialog",
       pss <= 0.6 * pssd});
  const double rss = Median(ours.rss_mb), rssd = Median(theirs.rss_mb);
  Add({"start: RSS at the first screen (median of 21)", rss, rssd, "dialog --menu", "MB", "-", true});
  const double faults = Median(ours.faults), faultsd = Median(theirs.faults);
  Add({"start: page faults to the first screen", faults, faultsd, "dialog --menu", "faults", "-", true});
  const double m = Median(ours.peak_mb), md = Median(theirs.peak_mb);
  Add({"start: peak RSS (median of 21)", m, md, "dialog --menu", "MB", "<= 0.6 dialog", m <= 0.6 * md});
}

// The first return from a utility (selection 5, a program that only fails)
// to the failure pause, the one return that asks where the cursor was left:
// on a terminal that never answers the cursor report, against one that does.
void MeasureFirstReturn(const Tools& tools) {
  const std::string drive = tools.tmp + "/first-return";
  fs::create_directories(drive + "/WC30");
  fs::create_symlink("/bin/false", drive + "/WC30/WCFILE");
  auto env = Environment(tools.tmp);
  env.push_back("KALDOREX_DRIVE_C=" + drive);
  auto first_return = [&](bool answers) -> double {
    PtyProgram p({tools.program}, env, "/");
    p.SetAnswerReports(answers);
    p.Write("WC30\rC:\rkta");
    if (!p.ReadUntil("selection...")) return -1;
    // The operator reads the menu: a person takes longer than the 2 s the
    // first hand-over waits for the early question's answer, after which a
    // terminal that said nothing is known silent.
    p.Drain(answers ? 30 : 2100);
    const std::size_t from = p.output().size();
    const auto t0 = Clock::now();
    p.Write("5\r");
    if (!p.ReadUntil("Press any key to return to the menu", from)) return -1;
    return MsSince(t0);
  };
  std::vector<double> silent, answering;
  for (int i = 0; i < 11; ++i) {
    if (const double ms = first_return(false); ms >= 0) silent.push_back(ms);
    if (const double ms = first_return(true); ms >= 0) answering.push_back(ms);
  }
  const double s = Median(silent), a = Median(answering);
  Add({"start: first return from a failed utility, silent terminal", s, a, "one that answers", "ms", "<= 1.1",
       !silent.empty() && s <= 1.1 * a});
}

}  // namespace

void MeasureStart(const Tools& tools) {
  MeasureStartToScreen(tools);
  MeasureFirstReturn(tools);
}

}  // namespace kx::bench
