// SPDX-License-Identifier: MIT
// The timed rows in a terminal: the key echo, the launch, the shell drop,
// a scripted run, the idle waits and the end after a hang-up. Each is taken
// in turns with its anchor, so both see the same load on the machine.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench/measures.hpp"
#include "support/way_to_menu.hpp"

namespace kx::bench {

namespace fs = std::filesystem;

bool PassToMenu(PtyProgram& p) {
  p.Drain(30);
  return test::PassToMenu([&p](std::string_view key) { p.Write(key); },
                          [&p](std::string_view text) { return p.ReadUntil(text); });
}

bool StartAtMenu(PtyProgram& p) {
  if (!p.ReadUntil("directory:")) return false;
  p.Write("WC30\r");
  p.ReadUntil("WC is on:");
  p.Write("C:\r");
  if (!p.ReadUntil("Key Press")) return false;
  return PassToMenu(p);
}

namespace {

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

// The descriptor the stand-in utility writes its start to.
constexpr int kStartReportFd = 9;

// Reads the stand-in's byte from the FIFO; the time it came.
bool AwaitStart(int fifo, int timeout_ms) {
  pollfd pfd{fifo, POLLIN, 0};
  if (::poll(&pfd, 1, timeout_ms) <= 0) return false;
  char c;
  return ::read(fifo, &c, 1) == 1;
}

// A list of strings as exec takes it: pointers into `strings`, ended by null.
std::vector<char*> ExecList(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (auto& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

pid_t Spawn(std::vector<std::string> argv, const std::string& dir, std::vector<std::string> env) {
  const std::vector<char*> e = ExecList(env);
  const std::vector<char*> a = ExecList(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  ::posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs `argv` with standard input from `in` and standard output to `out`,
// no terminal; the milliseconds to its end, or -1 when it failed.
double RunRedirected(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                     const std::vector<std::string>& environment) {
  const auto t0 = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no terminal: only the two streams
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    std::vector<std::string> env = environment;
    std::vector<std::string> args = argv;
    const std::vector<char*> e = ExecList(env);
    const std::vector<char*> a = ExecList(args);
    ::execve(a[0], a.data(), e.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? MsSince(t0) : -1;
}

}  // namespace

void MeasureEcho(const Tools& tools) {
  PtyProgram ours({tools.program}, Environment(tools.tmp));
  ours.ReadUntil("directory:");
  ours.Drain(50);
  PtyProgram raw({tools.anchors, "--raw-echo"}, Environment(tools.tmp));
  raw.ReadUntil("ready");
  // Taken in turns, so both see the same load; 90 turns of 59 keys give
  // over 5,000 samples each, enough for a steady 99th percentile.
  std::vector<double> t;
  std::vector<double> r;
  for (int round = 0; round < 90; ++round) {
    for (const double us : EchoTimes(ours, 59)) t.push_back(us);
    for (const double us : EchoTimes(raw, 59)) r.push_back(us);
  }
  const double m = Median(t), mr = Median(r), p = Percentile(t, 0.99), pr = Percentile(r, 0.99);
  const std::string samples = " (" + std::to_string(t.size()) + " keys)";
  Add({"echo: key to echo, median" + samples, m, mr, "raw echo", "us", "<= 1.1 raw", m <= 1.1 * mr});
  Add({"echo: key to echo, p99" + samples, p, pr, "raw echo", "us", "<= 1.2 raw", t.size() >= 5000 && p <= 1.2 * pr});
}

// From the Enter of selection 5 (typed after the 5 was echoed) to the stand-in
// utility's start; the anchor is timed from its Enter too.
void MeasureLaunch(const Tools& tools) {
  const std::string drive = tools.tmp + "/c";
  const std::string wc30 = drive + "/WC30";
  fs::create_directories(wc30);
  fs::create_symlink(tools.utility, wc30 + "/WCFILE");
  const std::string fifo_path = tools.tmp + "/started";
  ::mkfifo(fifo_path.c_str(), 0600);
  // Opened for writing too, so the FIFO never reads as ended between two
  // starts, and on descriptor 9, which every process started from here
  // inherits: the stand-in reports its start there with one write.
  const int opened = ::open(fifo_path.c_str(), O_RDWR | O_NONBLOCK);
  const int fifo = ::dup2(opened, kStartReportFd);
  ::close(opened);

  std::vector<double> bare, ours;
  // The anchors start the utility with the environment the program gives it.
  auto env = Environment(tools.tmp);
  env.push_back("KALDOREX_DRIVE_C=" + drive);
  // Every start begins from idle, as the program's does (it waits for the key).
  auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  PtyProgram p({tools.program}, env, "/");
  if (!StartAtMenu(p)) {
    std::fprintf(stderr, "the program did not start for the launch benchmark\n");
    return;
  }
  PtyProgram least({tools.anchors, "--spawn-on-enter", wc30 + "/WCFILE"}, env, wc30);
  least.ReadUntil("ready");
  std::vector<double> minimal;
  // The program's launch and the anchors in turns, so all see the same load.
  for (int i = 0; i < 61; ++i) {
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
    // The "5" is typed and echoed first: both sides are timed from the Enter.
    p.Drain(20);
    const std::size_t from = p.output().size();
    p.Write("5");
    if (!p.ReadUntil("5", from, 2000)) break;
    idle();
    t0 = Clock::now();
    p.Write("\r");
    if (!AwaitStart(fifo, 5000)) break;
    ours.push_back(MsSince(t0));
    p.ReadUntil("selection...", from);
  }
  ::close(fifo);
  const double o = Median(ours), b = Median(bare);
  const double least_ms = Median(minimal);
  Add({"launch: Enter to utility start (median of 61)", o, least_ms, "spawn on Enter", "ms", "<= 1.1 least",
       o <= 1.1 * least_ms});
  Add({"launch: overhead over the least launch", (o - least_ms) * 1000, 0, "", "us", "-", true});
  Add({"launch: Enter to utility start (median of 61)", o, b, "one posix_spawn", "ms", "-", true});
}

// A script of 1,000 menu loops (99, then the key that ends the
// not-available screen) with standard input and output redirected and no
// controlling terminal, against its floor: the same script read, and the
// program's own output written in 64 KiB writes (the pieces the program
// gathers); a write a line beside it, as information.
void MeasureRedirected(const Tools& tools) {
  std::string script = "WC30\nC:\nkta";
  for (int i = 0; i < 1000; ++i) script += "99\nk";
  script += "0\ne";
  const std::string file = tools.tmp + "/script";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
  }
  const std::string recorded = tools.tmp + "/recorded";
  const std::vector<std::string> env = Environment(tools.tmp);
  if (RunRedirected({tools.program}, file, recorded, env) < 0) {
    std::fprintf(stderr, "the scripted run failed\n");
    return;
  }
  std::vector<double> r, blocks, lines;
  auto add = [](std::vector<double>& to, double ms) {
    if (ms >= 0) to.push_back(ms);
  };
  for (int i = 0; i < 31; ++i) {
    add(r, RunRedirected({tools.program}, file, "/dev/null", env));
    add(blocks, RunRedirected({tools.anchors, "--blocks-floor", recorded}, file, "/dev/null", env));
    add(lines, RunRedirected({tools.anchors, "--lines-floor", recorded}, file, "/dev/null", env));
  }
  const double mr = Median(r), mb = Median(blocks), ml = Median(lines);
  const bool all = r.size() == 31 && blocks.size() == 31 && lines.size() == 31;
  Add({"redirected: 1,000 menu loops (median of 31)", mr, mb, "64 KiB writes", "ms", "<= 2.0 floor",
       all && mr <= 2.0 * mb});
  Add({"redirected: 1,000 menu loops (median of 31)", mr, ml, "a write a line", "ms", "-", all});
}

// 10 at the menu, the shell's prompt, EXIT, the menu again; against the same
// shell started and ended by hand in the same kind of terminal. The shell is
// dash, whose start reads no system start-up file, so the row shows the
// program's own share of the way there and back.
void MeasureShellDrop(const Tools& tools) {
  const std::string shell = fs::exists("/bin/dash") ? "/bin/dash" : "/bin/sh";
  // Where the shell is ready for a command: it shows its prompt.
  const std::string ready = "kx-shell> ";
  auto env = Environment(tools.tmp);
  env.push_back("SHELL=" + shell);
  env.push_back("PS1=kx-shell> ");
  const std::string drive = tools.tmp + "/shell-drop";
  fs::create_directories(drive + "/WC30");
  env.push_back("KALDOREX_DRIVE_C=" + drive);
  PtyProgram ours({tools.program}, env, "/");
  if (!StartAtMenu(ours)) {
    std::fprintf(stderr, "the program did not start for the shell drop\n");
    return;
  }
  // By hand: a parent shell in its own terminal, the same shell started
  // from it (with the same prompt) and left.
  auto parent_env = Environment(tools.tmp);
  parent_env.push_back("PS1=parent> ");
  PtyProgram by_hand({"/bin/sh", "-i"}, parent_env, tools.tmp);
  by_hand.ReadUntil("parent> ");
  by_hand.Drain(30);
  std::vector<double> t, h;
  for (int i = 0; i < 21; ++i) {
    ours.Drain(30);
    std::size_t from = ours.output().size();
    auto t0 = Clock::now();
    ours.Write("10\r");
    if (!ours.ReadUntil(ready, from)) break;
    from = ours.output().size();
    ours.Write("EXIT\r");
    if (!ours.ReadUntil("selection...", from)) break;
    t.push_back(MsSince(t0));

    by_hand.Drain(30);
    from = by_hand.output().size();
    t0 = Clock::now();
    by_hand.Write("PS1='kx-shell> ' " + shell + " -i\r");
    if (!by_hand.ReadUntil(ready, from)) break;
    from = by_hand.output().size();
    by_hand.Write("exit\r");
    if (!by_hand.ReadUntil("parent> ", from)) break;
    h.push_back(MsSince(t0));
  }
  const double mt = Median(t), mh = Median(h);
  Add({"shell: drop to DOS and back (median of 21)", mt, mh, shell + " -i by hand", "ms", "<= 1.2 by hand",
       t.size() == 21 && h.size() == 21 && mt <= 1.2 * mh});
}

// CPU while waiting, and the end after a hang-up.
void MeasureIdle(const Tools& tools) {
  PtyProgram p({tools.program}, Environment(tools.tmp));
  p.ReadUntil("directory:");
  p.Write("WC30\rC:\r");
  p.ReadUntil("Key Press");
  p.Drain(50);
  double c0 = p.CpuSecondsPrecise();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double key_wait = p.CpuSecondsPrecise() - c0;
  PassToMenu(p);
  p.Drain(50);
  c0 = p.CpuSecondsPrecise();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double prompt = p.CpuSecondsPrecise() - c0;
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

}  // namespace kx::bench
