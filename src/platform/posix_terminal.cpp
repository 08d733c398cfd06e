#include "platform/posix_terminal.hpp"

#include <sys/ioctl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/escape_sequences.hpp"
#include "platform/failure.hpp"
#include "platform/posix_signals.hpp"

namespace kx::platform {

namespace {

// What a signal handler needs to put the terminal back, kept where it can
// read it without locks.
volatile std::sig_atomic_t g_restore_ready = 0;
int g_restore_fd = -1;
termios g_restore_settings{};

}  // namespace

void SendResetSequence(int fd) {
  const ssize_t ignored = ::write(fd, escape::kHandBack.data(), escape::kHandBack.size());
  (void)ignored;
}

void RestoreTerminalFromSignal() {
  if (!g_restore_ready) return;
  ::tcsetattr(g_restore_fd, TCSANOW, &g_restore_settings);
  SendResetSequence(g_restore_fd);
}

void PosixTerminal::Publish() {
  if (!operators_) return;
  g_restore_ready = 0;
  g_restore_fd = fd_;
  g_restore_settings = *operators_;
  g_restore_ready = 1;
}

void PosixTerminal::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    throw TerminalGone{};  // EIO, EPIPE: the terminal has hung up
  }
}

TerminalSize PosixTerminal::Size() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return TerminalSize{ws.ws_col, ws.ws_row};
  }
  return TerminalSize{80, 25};
}

void PosixTerminal::EnterRawMode() {
  termios current{};
  if (::tcgetattr(fd_, &current) != 0) return;
  if (!operators_) {
    operators_ = current;
    Publish();
  }
  // Keys typed before the start, or while a child had the terminal, were
  // read in a line mode that may have turned Enter into LF.
  int waiting = 0;
  typed_ahead_ = ::ioctl(fd_, FIONREAD, &waiting) == 0 && (current.c_iflag & ICRNL) ? waiting : 0;
  termios raw = *operators_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | (keep_signal_keys_ ? 0 : ISIG));
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, never TCSAFLUSH: keys typed ahead must stay for the first prompt.
  ::tcsetattr(fd_, TCSANOW, &raw);
  raw_ = true;
}

void PosixTerminal::UndoLineModeOnTypeAhead(std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size() && typed_ahead_ > 0; ++i, --typed_ahead_) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
}

void PosixTerminal::RestoreOperatorMode() {
  if (!operators_) return;
  // TCSANOW: output already written was processed when it was written, so
  // there is nothing to drain, and a drain waits on the terminal for nothing.
  ::tcsetattr(fd_, TCSANOW, &*operators_);
  raw_ = false;
}

void PosixTerminal::AdoptCurrentModeAsOperators() {
  termios current{};
  if (::tcgetattr(fd_, &current) != 0) return;
  // As job-control shells do: only a line mode with echo is the operator's
  // own (an stty made in the shell drop); a child that left the terminal raw
  // or silent (it crashed, or was killed) gets the settings from before it.
  if (!(current.c_lflag & ICANON) || !(current.c_lflag & ECHO)) {
    RestoreOperatorMode();
    return;
  }
  operators_ = current;
  Publish();
}

std::size_t PosixTerminal::TypeIn(std::string_view bytes) {
  std::size_t typed = 0;
  for (const char c : bytes) {
    if (::ioctl(fd_, TIOCSTI, &c) != 0) break;  // refused where the kernel restricts it
    ++typed;
  }
  return typed;
}

std::optional<termios> PosixTerminal::CurrentSettings() const {
  termios current{};
  if (::tcgetattr(fd_, &current) != 0) return std::nullopt;
  return current;
}

void PosixTerminal::ApplySettings(const termios& settings) { ::tcsetattr(fd_, TCSANOW, &settings); }

pid_t PosixTerminal::ForegroundGroup() const { return ::tcgetpgrp(fd_); }

void PosixTerminal::GiveForeground(pid_t group) {
  // A background group that calls tcsetpgrp gets SIGTTOU unless it is ignored.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTTOU, &ignore, &previous);
  ::tcsetpgrp(fd_, group);
  ::sigaction(SIGTTOU, &previous, nullptr);
}

void PosixTerminal::ReclaimForeground() { GiveForeground(::getpgrp()); }

}  // namespace kx::platform
