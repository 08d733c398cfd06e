// SPDX-License-Identifier: MIT
#include "platform/posix/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.hpp"

namespace kx::platform {

WriteOutcome WriteAll(int fd, std::string_view bytes) {
  bool drained = false;
  WriteOutcome outcome = WriteOutcome::Written;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const bool would_block = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (n < 0 && errno != EINTR && !would_block) {
      outcome = WriteOutcome::Failed;
      break;
    }
    // Interrupted, or the descriptor takes nothing now: an end gives up,
    // anything else waits for room beside the wake-up pipe.
    if (PendingEndSignal()) {
      outcome = WriteOutcome::GaveUp;
      break;
    }
    if (!would_block) continue;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {SignalPipe(), POLLIN, 0}};
    if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN)) {
      // The flags keep the signals; the pipe is filled again below for the
      // wait that takes them.
      DrainWakeUps();
      drained = true;
    }
  }
  // A write that emptied the pipe fills it again: the next wait for input
  // or for the child must still wake for the signals pending.
  if (drained && SignalsPending()) Wake();
  return outcome;
}

}  // namespace kx::platform
