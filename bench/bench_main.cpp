// The benchmarks, side by side with their anchors, printed as one table.
//   kaldorex_bench [PROGRAM [--only GROUP]]  runs everything, or one group
//                             (needs build/kaldorex and dialog)
//   kaldorex_bench --raw-echo the anchor of the key echo: a raw-mode echo
//   kaldorex_bench --spawn-on-enter UTILITY  the least a launch can cost:
//                             Enter read from the terminal, then one spawn
// The launch benchmark starts kaldorex_bench_utility as WCFILE.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/pty_runner.hpp"
#include "bench/screen_bytes.hpp"
#include "support/vterm_readback.hpp"
#include "platform/renderer.hpp"

extern char** environ;

namespace kx::bench {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string name;
  double value;
  double anchor;  // 0: no anchor
  std::string anchor_name;
  std::string unit;
  std::string goal;
  bool met;
};

std::vector<Row> g_rows;

void Add(Row row) { g_rows.push_back(std::move(row)); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<std::string> Environment(const std::string& home) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + home, "PATH=/usr/bin:/bin"};
  return env;
}

// 1 and 2: bytes on the wire.
// Both paints are read back through libvterm: a figure counts only for a
// paint that shows the screen.
void MeasureScreenBytes() {
  for (const ScreenSample& s : DrawEveryScreen()) {
    std::string ncurses_sent;
    const double ncurses = static_cast<double>(NcursesBytes(s.screen, &ncurses_sent));
    const double bound = static_cast<double>(LowerBoundBytes(s.screen));
    const double ours = static_cast<double>(s.paint_bytes);
    const std::string theirs_wrong = test::PaintDifference(ncurses_sent, s.screen.grid());
    const std::string ours_wrong = test::PaintDifference(s.paint_sent, s.screen.grid());
    if (!theirs_wrong.empty()) std::fprintf(stderr, "ncurses' paint of %s differs at %s\n", s.name.c_str(), theirs_wrong.c_str());
    if (!ours_wrong.empty()) std::fprintf(stderr, "the paint of %s differs at %s\n", s.name.c_str(), ours_wrong.c_str());
    // The banner screens are runs of block glyphs, where ncurses' REP helps it most.
    const bool banners = s.name == "title" || s.name == "about" || s.name == "exit";
    const double goal = banners ? 1.0 : 0.85;
    char goal_text[32];
    std::snprintf(goal_text, sizeof goal_text, "<= %.2g ncurses", goal);
    Add({"bytes: " + s.name, ours, ncurses, "ncurses", "B", goal_text,
         ours <= goal * ncurses && theirs_wrong.empty() && ours_wrong.empty()});
    Add({"bytes: " + s.name, ours, bound, "lower bound", "B", "<= 1.04 bound", ours <= 1.04 * bound});
    Add({"bytes: " + s.name + ", all sent", static_cast<double>(s.program_bytes), 0, "", "B", "-", true});
  }
  const PromptBytes p = MeasurePromptBytes();
  Add({"bytes: identical repaint", static_cast<double>(p.identical_repaint), 0, "", "B", "0", p.identical_repaint == 0});
  Add({"bytes: one typed character's echo", static_cast<double>(p.one_character_echo), 35, "ncurses", "B", "<= 8",
       p.one_character_echo <= 8});
  Add({"bytes: 255 characters pasted", static_cast<double>(p.paste_255), 255, "255 characters", "B",
       "<= 1.1*255+64", static_cast<double>(p.paste_255) <= 1.1 * 255 + 64});
  Add({"bytes: redo sequence at the menu", static_cast<double>(p.redo_sequence), 0, "", "B", "-", true});
}

// 3: time from exec to the first painted screen, the memory there, and to
// the main menu with every answer typed ahead.
void MeasureStart(const std::string& program, const std::string& home) {
  std::vector<std::string> dialog = {"/usr/bin/dialog", "--menu", "KALDOREX", "20", "60", "11"};
  for (const char* item : {"1", "Configure Wildcat!", "2", "Make Questionnaires", "3", "Change Wildcat! Prompt's", "4",
                           "Draw *.BBS, *.SCR, *.RIP files", "5", "Add or modify files on BBS", "6",
                           "Configure your modem", "7", "Renumber All Message Conferences", "8",
                           "Repair Wildcat! Database's", "9", "Start and Configure WCPRO", "10", "Drop to DOS", "0",
                           "Exit KALDOREX!"}) {
    dialog.emplace_back(item);
  }
  struct Sample {
    std::vector<double> ms, peak_mb, pss_mb;
  };
  // One start: the time to the marker and the PSS there, then the peak RSS
  // once it is ended. `typed` goes to the terminal right after the exec.
  auto run = [&](const std::vector<std::string>& argv, std::string_view marker, Sample& sample,
                 std::string_view typed = {}, bool answers = true) {
    PtyProgram p(argv, Environment(home));
    p.SetAnswerReports(answers);
    if (!typed.empty()) p.Write(typed);
    if (!p.ReadUntil(marker)) return false;
    sample.ms.push_back(MsSince(p.started()));
    sample.pss_mb.push_back(static_cast<double>(p.ProportionalSetKb()) / 1024.0);
    p.Kill(SIGTERM);
    long kb = 0;
    if (!p.Wait(5000, nullptr, &kb)) return false;
    sample.peak_mb.push_back(static_cast<double>(kb) / 1024.0);
    return true;
  };
  Sample ours, silent, menu, theirs;
  const bool have_dialog = fs::exists(dialog[0]);
  if (!have_dialog) std::fprintf(stderr, "dialog is not installed (apt-get install dialog)\n");
  // In turns, so all see the same load.
  for (int i = 0; i < 21; ++i) {
    if (!run({program}, "directory:", ours)) std::fprintf(stderr, "the program did not paint its first screen\n");
    if (!run({program}, "directory:", silent, {}, false)) std::fprintf(stderr, "no first screen without answers\n");
    if (!run({program}, "selection...", menu, "WC30\rC:\rkta")) std::fprintf(stderr, "no main menu\n");
    if (have_dialog && !run(dialog, "Exit KALDOREX!", theirs)) std::fprintf(stderr, "dialog did not paint\n");
  }
  const double t = Median(ours.ms), td = Median(theirs.ms);
  Add({"start: exec to first screen (median of 21)", t, td, "dialog --menu", "ms", "<= 0.45 dialog", t <= 0.45 * td});
  const double tm = Median(menu.ms);
  Add({"start: exec to main menu, answers typed ahead", tm, td, "dialog --menu", "ms", "<= 0.5 dialog",
       tm <= 0.5 * td});
  const double ts = Median(silent.ms);
  Add({"start: first screen, terminal never answers", ts, t, "one that answers", "ms", "<= 1.1", ts <= 1.1 * t});
  const double pss = Median(ours.pss_mb), pssd = Median(theirs.pss_mb);
  Add({"start: PSS at the first screen", pss, pssd, "dialog --menu", "MB", "<= 0.8 dialog", pss <= 0.8 * pssd});
  const double m = Median(ours.peak_mb), md = Median(theirs.peak_mb);
  Add({"start: peak RSS (median of 21)", m, md, "dialog --menu", "MB", "<= 0.6 dialog", m <= 0.6 * md});
}

// Types 'a' and times its echo; every 60 characters the line is erased.
std::vector<double> EchoTimes(PtyProgram& p, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    if (i % 60 == 59) {
      p.Write("\x15");
      p.Drain(20);
    }
    if (i == 0) {
      p.Write("\x15");  // each turn starts on an empty line
      p.Drain(5);
    }
    const std::size_t from = p.output().size();
    const auto t0 = Clock::now();
    p.Write("a");
    if (!p.ReadUntil("a", from, 2000)) break;
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return times;
}

// 4: key-to-echo round trip at a prompt.
void MeasureEcho(const std::string& program, const std::string& self, const std::string& home) {
  PtyProgram ours({program}, Environment(home));
  ours.ReadUntil("directory:");
  ours.Drain(50);
  PtyProgram raw({self, "--raw-echo"}, Environment(home));
  raw.ReadUntil("ready");
  // Taken in turns, so both see the same load on the machine.
  std::vector<double> t;
  std::vector<double> r;
  for (int round = 0; round < 20; ++round) {
    for (const double us : EchoTimes(ours, 59)) t.push_back(us);
    for (const double us : EchoTimes(raw, 59)) r.push_back(us);
  }
  const double m = Median(t), mr = Median(r), p = Percentile(t, 0.99), pr = Percentile(r, 0.99);
  Add({"echo: key to echo, median", m, mr, "raw echo", "us", "<= 1.2 raw", m <= 1.2 * mr});
  Add({"echo: key to echo, p99", p, pr, "raw echo", "us", "<= 1.2 raw", p <= 1.2 * pr});
}

// From the key pause, through the title and about screens, to the menu prompt.
void PassToMenu(PtyProgram& p) {
  p.Drain(30);
  p.Write("k");
  p.ReadUntil("Quillomar");
  p.Write("k");
  p.ReadUntil("KALDOREX was made");
  p.Write("k");
  p.ReadUntil("selection...");
}

// The descriptor the stand-in utility writes its start to.
constexpr int kStartReportFd = 9;

// Reads the stand-in's byte from the FIFO; the time it came.
bool AwaitStart(int fifo, int timeout_ms) {
  pollfd pfd{fifo, POLLIN, 0};
  if (::poll(&pfd, 1, timeout_ms) <= 0) return false;
  char c;
  return ::read(fifo, &c, 1) == 1;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, std::vector<std::string> env) {
  std::vector<char*> e;
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> a;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  ::posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// 5: from the Enter of a selection to the utility's start.
void MeasureLaunch(const std::string& program, const std::string& self, const std::string& tmp) {
  const std::string drive = tmp + "/c";
  const std::string wc30 = drive + "/WC30";
  fs::create_directories(wc30);
  fs::create_symlink(fs::path(self).parent_path() / "kaldorex_bench_utility", wc30 + "/WCFILE");
  const std::string fifo_path = tmp + "/started";
  ::mkfifo(fifo_path.c_str(), 0600);
  // Opened for writing too, so the FIFO never reads as ended between two
  // starts, and on descriptor 9, which every process started from here
  // inherits: the stand-in reports its start there with one write.
  const int opened = ::open(fifo_path.c_str(), O_RDWR | O_NONBLOCK);
  const int fifo = ::dup2(opened, kStartReportFd);
  ::close(opened);

  std::vector<double> bare, naive, ours;
  // The anchors start the utility with the environment the program gives it.
  auto env = Environment(tmp);
  env.push_back("KALDOREX_DRIVE_C=" + drive);
  // Every start begins from idle, as the program's does (it waits for the key).
  auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  for (int i = 0; i < 15; ++i) {
    idle();
    const auto t0 = Clock::now();
    for (const char* command : {":", "cd /", "cd WC30"}) {
      const pid_t pid = Spawn({"/bin/sh", "-c", command}, drive, env);
      ::waitpid(pid, nullptr, 0);
    }
    const pid_t pid = Spawn({"/bin/sh", "-c", "./WCFILE"}, wc30, env);
    if (AwaitStart(fifo, 5000)) naive.push_back(MsSince(t0));
    ::waitpid(pid, nullptr, 0);
  }
  PtyProgram p({program}, env, "/");
  if (!p.ReadUntil("directory:")) {
    std::fprintf(stderr, "the program did not start for the launch benchmark\n");
    return;
  }
  p.Write("WC30\r");
  p.ReadUntil("WC is on:");
  p.Write("C:\r");
  p.ReadUntil("Key Press");
  PassToMenu(p);
  PtyProgram least({self, "--spawn-on-enter", wc30 + "/WCFILE"}, env, wc30);
  least.ReadUntil("ready");
  std::vector<double> minimal;
  // The program's launch and the anchors in turns, so all see the same load.
  for (int i = 0; i < 41; ++i) {
    idle();
    const std::size_t mark = least.output().size();
    const auto tm = Clock::now();
    least.Write("\r");
    if (AwaitStart(fifo, 5000)) minimal.push_back(MsSince(tm));
    least.ReadUntil("selection...", mark);
    idle();
    auto t0 = Clock::now();
    const pid_t pid = Spawn({wc30 + "/WCFILE"}, wc30, env);
    if (AwaitStart(fifo, 5000)) bare.push_back(MsSince(t0));
    ::waitpid(pid, nullptr, 0);
    p.Drain(20);
    const std::size_t from = p.output().size();
    t0 = Clock::now();
    p.Write("5\r");
    if (!AwaitStart(fifo, 5000)) break;
    ours.push_back(MsSince(t0));
    p.ReadUntil("selection...", from);
  }
  ::close(fifo);
  const double o = Median(ours), b = Median(bare), n = Median(naive);
  const double least_ms = Median(minimal);
  Add({"launch: Enter to utility start (median of 41)", o, least_ms, "spawn on Enter", "ms", "<= 1.1 least",
       o <= 1.1 * least_ms});
  Add({"launch: overhead over the least launch", (o - least_ms) * 1000, 0, "", "us", "-", true});
  Add({"launch: Enter to utility start (median of 41)", o, b, "one posix_spawn", "ms", "-", true});
  Add({"launch: Enter to utility start (median of 41)", o, n, "4 x sh -c", "ms", "-", true});
}

// 7: a script of 1,000 menu loops (99, then the key that ends the
// not-available screen), with standard input and output redirected, against
// the same script typed in a terminal.
void MeasureRedirected(const std::string& program, const std::string& tmp) {
  std::string script = "WC30\nC:\nkta";
  for (int i = 0; i < 1000; ++i) script += "99\nk";
  script += "0\ne";
  const std::string file = tmp + "/script";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
  }
  auto redirected = [&]() -> double {
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();  // no terminal: only the two streams
      const int in = ::open(file.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      std::vector<std::string> env = Environment(tmp);
      std::vector<char*> e;
      for (auto& v : env) e.push_back(v.data());
      e.push_back(nullptr);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      ::execve(argv[0], argv, e.data());
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? MsSince(t0) : -1;
  };
  // Typed, Enter is CR.
  std::string typed = script;
  std::replace(typed.begin(), typed.end(), '\n', '\r');
  auto in_terminal = [&]() -> double {
    PtyProgram p({program}, Environment(tmp));
    // Typed in pieces the terminal's input buffer can hold.
    for (std::size_t at = 0; at < typed.size(); at += 256) {
      p.Write(std::string_view(typed).substr(at, 256));
      p.Drain(1);
    }
    if (!p.Wait(10000, nullptr, nullptr)) return -1;
    return MsSince(p.started());
  };
  std::vector<double> r, t;
  for (int i = 0; i < 21; ++i) {
    if (const double ms = redirected(); ms >= 0) r.push_back(ms);
    if (const double ms = in_terminal(); ms >= 0) t.push_back(ms);
  }
  const double mr = Median(r), mt = Median(t);
  Add({"redirected: 1,000 menu loops (median of 21)", mr, mt, "typed in a terminal", "ms", "<= 1.5 terminal",
       !r.empty() && mr <= 1.5 * mt});
}

// 6: CPU while waiting, and the end after a hang-up.
void MeasureIdle(const std::string& program, const std::string& home) {
  PtyProgram p({program}, Environment(home));
  p.ReadUntil("directory:");
  p.Write("WC30\rC:\r");
  p.ReadUntil("Key Press");
  p.Drain(50);
  double c0 = p.CpuSecondsSoFar();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double key_wait = p.CpuSecondsSoFar() - c0;
  PassToMenu(p);
  p.Drain(50);
  c0 = p.CpuSecondsSoFar();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double prompt = p.CpuSecondsSoFar() - c0;
  c0 = p.CpuSecondsSoFar();
  const auto t0 = Clock::now();
  p.CloseMaster();
  double total = 0;
  p.Wait(5000, &total, nullptr);
  const double end_ms = MsSince(t0);
  Add({"idle: CPU in a key wait of 5 s", key_wait, 0, "", "s", "0.00", key_wait < 0.005});
  Add({"idle: CPU at a prompt for 5 s", prompt, 0, "", "s", "0.00", prompt < 0.005});
  Add({"hang-up: time to end", end_ms, 0, "", "ms", "<= 100", end_ms <= 100});
  Add({"hang-up: CPU after it", (total - c0) * 1000, 0, "", "ms", "< 50", (total - c0) * 1000 < 50});
}

// Google Benchmark: painting one changed cell against a full repaint of the menu.
void BM_PaintOneChangedCell(benchmark::State& state) {
  const console::Screen menu = DrawEveryScreen()[4].screen;
  platform::Renderer renderer(true);
  std::string out;
  renderer.Paint(menu.grid(), {}, {}, out);
  console::Screen changed = menu;
  int i = 0;
  platform::PaintEvents events;
  events.dirty_rows.set(18);  // row 19, the prompt's
  for (auto _ : state) {
    out.clear();
    changed.grid().at(19, 51).glyph = static_cast<std::uint8_t>('0' + (i++ % 10));
    renderer.Paint(changed.grid(), events, {}, out);
    benchmark::DoNotOptimize(out);
  }
}
void BM_PaintFullMenu(benchmark::State& state) {
  const console::Screen menu = DrawEveryScreen()[4].screen;
  platform::Renderer renderer(true);
  std::string out;
  for (auto _ : state) {
    out.clear();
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

// The anchor programs' start: raw mode on their terminal, then "ready".
void EnterRawAndSayReady() {
  termios t{};
  ::tcgetattr(0, &t);
  cfmakeraw(&t);
  ::tcsetattr(0, TCSANOW, &t);
  const ssize_t ignored = ::write(1, "ready", 5);
  (void)ignored;
}

// The least any program can do for a launch: wait for Enter in raw mode on
// the terminal, then posix_spawn the utility and wait for it.
int SpawnOnEnter(const char* utility) {
  EnterRawAndSayReady();
  char c;
  while (::read(0, &c, 1) == 1) {
    if (c != '\r') continue;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(utility), nullptr};
    ::posix_spawn(&pid, utility, nullptr, nullptr, argv, environ);
    ::waitpid(pid, nullptr, 0);
    if (::write(1, "selection...", 12) != 12) break;
  }
  return 0;
}

int RawEcho() {
  EnterRawAndSayReady();
  char c;
  while (::read(0, &c, 1) == 1) {
    if (::write(1, &c, 1) != 1) break;
  }
  return 0;
}

}  // namespace
}  // namespace kx::bench

int main(int argc, char** argv) {
  using namespace kx::bench;
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (argc > 1 && std::strcmp(argv[1], "--raw-echo") == 0) return RawEcho();
  if (argc > 2 && std::strcmp(argv[1], "--spawn-on-enter") == 0) return SpawnOnEnter(argv[2]);
  // --only GROUP (bytes, start, echo, launch, redirected, idle) runs one group of rows.
  std::string only;
  if (argc > 3 && std::strcmp(argv[2], "--only") == 0) only = argv[3];
  const std::string program =
      fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path(self).parent_path() / "kaldorex").string();
  if (!fs::exists(program)) {
    std::fprintf(stderr, "no program at %s\n", program.c_str());
    return 2;
  }

  char pattern[] = "/tmp/kx-bench.XXXXXX";
  const std::string tmp = ::mkdtemp(pattern);
  auto wanted = [&](const char* group) { return only.empty() || only == group; };
  if (wanted("bytes")) MeasureScreenBytes();
  if (wanted("start")) MeasureStart(program, tmp);
  if (wanted("echo")) MeasureEcho(program, self, tmp);
  if (wanted("launch")) MeasureLaunch(program, self, tmp);
  if (wanted("redirected")) MeasureRedirected(program, tmp);
  if (wanted("idle")) MeasureIdle(program, tmp);

  if (only.empty()) {
    int bench_argc = 1;
    benchmark::Initialize(&bench_argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.times["BM_PaintOneChangedCell"];
    const double full = reporter.times["BM_PaintFullMenu"];
    Add({"paint time: one changed cell", one, full, "full menu repaint", "ns", "-", true});
  }
  fs::remove_all(tmp);

  std::printf("%-46s %10s %10s  %-18s %7s  %-15s %s\n", "measure", "value", "anchor", "anchor is", "ratio", "goal",
              "met");
  bool all = true;
  for (const Row& r : g_rows) {
    char anchor[32] = "-";
    char ratio[32] = "-";
    if (r.anchor > 0) {
      std::snprintf(anchor, sizeof anchor, "%.2f", r.anchor);
      std::snprintf(ratio, sizeof ratio, "%.3f", r.value / r.anchor);
    }
    std::printf("%-46s %10.2f %10s  %-18s %7s  %-15s %s  (%s)\n", r.name.c_str(), r.value, anchor,
                r.anchor_name.c_str(), ratio, r.goal.c_str(), r.met ? "yes" : "NO", r.unit.c_str());
    all = all && r.met;
  }
  return all ? 0 : 1;
}
