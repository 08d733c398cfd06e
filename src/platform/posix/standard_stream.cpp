// SPDX-License-Identifier: MIT
#include "platform/posix/standard_stream.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix/write_all.hpp"

namespace kx::platform {

void PosixStream::Write(std::string_view bytes) {
  tally_.written += bytes.size();
  if (WriteAll(fd_, bytes) != WriteOutcome::Failed) return;
  const int error = errno;
  tally_.lost += bytes.size();
  if (tally_.error == 0) tally_.error = error;
}

int WriteStandardOutput(std::string_view text) {
  // Said as a failed write, not by a death by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  return WriteAll(STDOUT_FILENO, text) == WriteOutcome::Failed ? errno : 0;
}

}  // namespace kx::platform
