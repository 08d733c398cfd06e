// SPDX-License-Identifier: MIT
// The anchor programs the benchmarks run beside the menu, each the least a
// program can do for the same job:
//   kaldorex_bench_anchors --raw-echo                 raw mode, then every key echoed
//   kaldorex_bench_anchors --spawn-on-enter UTILITY   raw mode, then one posix_spawn for each Enter
//   kaldorex_bench_anchors --lines-floor RECORDED     reads standard input to its end, then writes
//                                                     RECORDED to standard output, one write a line
//   kaldorex_bench_anchors --blocks-floor RECORDED    the same, RECORDED written in 64 KiB writes
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// The start of the two terminal anchors: raw mode on their terminal, then "ready".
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

// How a floor writes the recorded output: a write a line, or 64 KiB a write.
enum class Writes { Lines, Blocks };

// The floor of a scripted run: the script read as the program reads it (to
// its end), and the program's recorded output written as a program that
// writes each line when it is done would write it, or in the largest pieces
// the program itself gathers.
int Floor(const char* recorded, Writes writes) {
  std::string script;
  static char buffer[64 * 1024];  // the recorded output read in large pieces too: the floor does least
  for (ssize_t n; (n = ::read(0, buffer, sizeof buffer)) > 0;) script.append(buffer, static_cast<std::size_t>(n));
  std::string output;
  const int fd = ::open(recorded, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  constexpr std::size_t kBlockBytes = 64 * 1024;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = 0;
    if (writes == Writes::Lines) {
      end = output.find('\n', at);
      end = end == std::string::npos ? output.size() : end + 1;
    } else {
      end = std::min(output.size(), at + kBlockBytes);
    }
    if (::write(1, output.data() + at, end - at) < 0) return 1;
    at = end;
  }
  return script.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--raw-echo") == 0) return RawEcho();
  if (argc > 2 && std::strcmp(argv[1], "--spawn-on-enter") == 0) return SpawnOnEnter(argv[2]);
  if (argc > 2 && std::strcmp(argv[1], "--lines-floor") == 0) return Floor(argv[2], Writes::Lines);
  if (argc > 2 && std::strcmp(argv[1], "--blocks-floor") == 0) return Floor(argv[2], Writes::Blocks);
  std::fprintf(stderr,
               "usage: kaldorex_bench_anchors --raw-echo | --spawn-on-enter UTILITY | --lines-floor RECORDED"
               " | --blocks-floor RECORDED | --pss PID...\n");
  return 2;
}
