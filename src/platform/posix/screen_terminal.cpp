// SPDX-License-Identifier: MIT
#include "platform/posix/screen_terminal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kx::platform {

int OpenScreenTerminal() {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  const int tty = ::open("/dev/tty", kFlags);
  if (tty >= 0) return tty;
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    if (::isatty(fd) != 1) continue;
    const std::string again = "/proc/self/fd/" + std::to_string(fd);
    if (const int reopened = ::open(again.c_str(), kFlags); reopened >= 0) return reopened;
    // A copy of its own, which the end closes without closing the stream;
    // at 3 or above, so that it never takes a standard descriptor's number,
    // and closed on exec, so that no child inherits it. It shares the
    // stream's open file, so it stays blocking.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  return -1;
}

bool SameTerminal(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return ::isatty(fd) == 1 && ::isatty(other) == 1 && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

}  // namespace kx::platform
