// SPDX-License-Identifier: MIT
#include "platform/posix/host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <optional>

#include "platform/posix/launcher.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/write_all.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/visible_text.hpp"

extern char** environ;

namespace kx::platform {

namespace {

// Keys (or redirected bytes) from one descriptor, with the host's signals.
class PosixInput : public ByteSource {
 public:
  // How the descriptor is shared with the children: not at all (the
  // program's own terminal), or as their standard input, where no byte the
  // program has not used may be taken from them.
  enum class Sharing { Own, Shared };

  PosixInput(int fd, PosixTerminal* terminal, Sharing sharing = Sharing::Own)
      : fd_(fd), terminal_(terminal), sharing_(sharing) {}

  InputEvent Next(int timeout_ms) override {
    if (sharing_ == Sharing::Shared) return NextShared(timeout_ms);
    return NextRead(timeout_ms, kReadChunkBytes);
  }

  // The terminal whose mode routes the signals (standard input has none of its own).
  void SetTerminal(PosixTerminal* terminal) { terminal_ = terminal; }

  // A shared regular file was read ahead: the offset goes back to the first
  // byte not handed out, for a child (or whoever reads after the program).
  void GiveBackReadAhead() override {
    const std::size_t unused = ahead_.size() - ahead_at_;
    if (unused > 0) ::lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR);
    ahead_.clear();
    ahead_at_ = 0;
  }

  bool HoldsReadAhead() const override { return ahead_at_ < ahead_.size(); }

 private:
  // A byte at a time: from a pipe, a read each; from a regular file, out of
  // a read ahead that can be given back.
  InputEvent NextShared(int timeout_ms) {
    if (ahead_at_ < ahead_.size() && !SignalsPending()) {
      return InputEvent{InputEvent::Kind::Bytes, std::string(1, ahead_[ahead_at_++]), 0};
    }
    if (ahead_at_ < ahead_.size()) return NextRead(0, 0);  // only the signal
    if (!seekable_) {
      struct stat info {};
      seekable_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    }
    InputEvent event = NextRead(timeout_ms, *seekable_ ? kReadChunkBytes : 1);
    if (event.kind == InputEvent::Kind::Bytes && event.bytes.size() > 1) {
      ahead_ = std::move(event.bytes);
      ahead_at_ = 1;
      event.bytes = ahead_.substr(0, 1);
    }
    return event;
  }

  // Waits for a signal or the descriptor, then reads up to `most` bytes
  // (0: only a signal is looked for).
  InputEvent NextRead(int timeout_ms, std::size_t most) {
    // A signal left for the wait for the child (during a hand-over) is not
    // looked at again in this read: it would wake every poll at once.
    bool watch_signals = true;
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
      pollfd* first = most > 0 ? &fds[0] : &fds[1];
      nfds_t count = 0;
      if (most > 0) ++count;
      if (watch_signals) ++count;
      if (count == 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
      const int ready = ::poll(first, count, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;  // the signal is now in the pipe
      if (ready <= 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
      if (watch_signals && (fds[1].revents & POLLIN)) {
        if (const int signal_number = TakeQueuedSignal(); signal_number != 0) {
          PosixSession* session = terminal_ ? &terminal_->session() : nullptr;
          switch (ActOnSignal(signal_number, Waiter::Prompt, session, TerminalMode::Raw)) {
            case SignalVerdict::BreakKey: return InputEvent{InputEvent::Kind::Interrupt, {}, 0};
            case SignalVerdict::End: return InputEvent{InputEvent::Kind::Terminate, {}, signal_number};
            case SignalVerdict::WindowChanged: return InputEvent{InputEvent::Kind::WindowChanged, {}, 0};
            case SignalVerdict::LeftForTheChildsWait: watch_signals = false; break;
            default: break;
          }
          continue;
        }
        if (most == 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
      }
      if (most > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[kReadChunkBytes];
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, most));
        if (n > 0) {
          std::string bytes(buffer, static_cast<std::size_t>(n));
          if (terminal_ && sharing_ == Sharing::Own) terminal_->session().UndoLineModeOnTypeAhead(bytes);
          return InputEvent{InputEvent::Kind::Bytes, std::move(bytes), 0};
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return InputEvent{InputEvent::Kind::EndOfInput, {}, 0};
      }
    }
  }

  int fd_;
  PosixTerminal* terminal_;
  Sharing sharing_;
  std::optional<bool> seekable_;  // a regular file, which may be read ahead
  std::string ahead_;             // its bytes read ahead
  std::size_t ahead_at_ = 0;
};

// A run without a terminal: what a signal does follows the mode, and an
// end by a signal dies by it.
class PosixControlWithoutTerminal : public TerminalControl {
 public:
  void EnterMode(TerminalMode mode) override { SetSignalMode(mode); }
  bool BeforeStep(TerminalStep) override { return true; }
  std::optional<TerminalEvent> Do(TerminalStep) override { return std::nullopt; }
  void DieBy(int signal_number) override { DieBySignal(signal_number); }
};

// Standard output or standard error. A write that fails is counted whole
// (the loop stops at the failure), and the run goes on.
class PosixStream : public StandardOutput {
 public:
  explicit PosixStream(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override {
    tally_.written += bytes.size();
    if (WriteAll(fd_, bytes) != WriteOutcome::Failed) return;
    const int error = errno;
    tally_.lost += bytes.size();
    if (tally_.error == 0) tally_.error = error;
  }
  WriteTally Tally() const override { return tally_; }

 private:
  int fd_;
  WriteTally tally_;
};

class PosixClock : public Clock {
 public:
  LocalDate Today() override {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  void Pause(int milliseconds) override {
    timespec t{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
};

// A line that whoever started the program hands it to say with its own
// early lines (the run script's note on the tree it chose): the first
// screen would wipe one written before the program. It is not handed on to
// the children.
constexpr std::string_view kNoticeEntry = "KALDOREX_NOTICE=";

// The most bytes of the notice said.
constexpr std::size_t kMostNoticeBytes = 1000;

class PosixEnvironment : public Environment {
 public:
  PosixEnvironment() {
    for (char** e = environ; e && *e; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with(kNoticeEntry)) {
        notice_ = entry.substr(kNoticeEntry.size());
        continue;
      }
      entries_.emplace_back(entry);
    }
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) cwd_ = buffer;
  }
  const std::vector<std::string>& Entries() const override { return entries_; }
  std::string WorkingDirectory() const override { return cwd_; }
  const std::string& notice() const { return notice_; }

 private:
  std::vector<std::string> entries_;
  std::string notice_;
  std::string cwd_ = "/";
};

// The character set of the locale the environment names, read the way
// setlocale picks it (LC_ALL, then LC_CTYPE, then LANG) without loading the
// locale itself, which would cost the start a good part of its time.
bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (!name) return false;  // the C locale
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// NO_COLOR set to any text asks for no colours (no-color.org).
bool ColoursWanted() {
  const char* value = std::getenv("NO_COLOR");
  return !value || !*value;
}

// What the terminal understands: TERM's terminfo entry; without one, an
// xterm-like terminal's, said in one line.
TerminalCapabilities Capabilities(StandardOutput& standard_error) {
  const char* term = std::getenv("TERM");
  std::optional<TerminalCapabilities> caps = ReadTerminfo(term);
  if (!caps) {
    caps.emplace();
    if (term && *term) {
      standard_error.Write("kaldorex: TERM=" + VisibleText(term) +
                           " has no terminfo entry; sending xterm's sequences\n");
    }
  }
  return ColoursWanted() ? *caps : WithoutColours(*caps);
}

// The terminal the screen is painted on: the controlling terminal, else
// (no controlling terminal, as under setsid) standard output or standard
// input when it is one. It is opened anew, not shared with the children's
// descriptors, so that it can be made non-blocking: writes then wait in
// poll(), where a signal can end them.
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

// Whether `fd` and `other` are both open on one terminal. (The screen's own
// descriptor may be /dev/tty's, a device of its own, so the standard ones
// are compared.)
bool SameTerminal(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return ::isatty(fd) == 1 && ::isatty(other) == 1 && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the ones below it are open.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

int WriteStandardOutput(std::string_view text) {
  // Said as a failed write, not by a death by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  return WriteAll(STDOUT_FILENO, text) == WriteOutcome::Failed ? errno : 0;
}

struct PosixHost::Parts {
  std::unique_ptr<PosixTerminal> terminal;
  std::unique_ptr<PosixInput> tty_input;
  // Redirected standard input is taken a byte at a time: what the program
  // does not use stays for the utilities it starts.
  PosixInput stdin_input{STDIN_FILENO, nullptr, PosixInput::Sharing::Shared};
  PosixStream standard_output{STDOUT_FILENO};
  PosixStream standard_error{STDERR_FILENO};
  PosixLauncher launcher;
  PosixControlWithoutTerminal control_without_terminal;
  PosixClock clock;
  PosixEnvironment environment;
};

PosixHost::PosixHost() : parts_(std::make_unique<Parts>()) {
  const bool utf8 = LocaleIsUtf8();
  const int tty_fd = OpenScreenTerminal();
  // Asked once each: every ask is a system call.
  const bool stdin_is_terminal = ::isatty(STDIN_FILENO) == 1;
  // With a terminal, its session sets the signals' modes from its start on.
  InstallSignalHandlers(tty_fd >= 0 ? TerminalMode::Operator : TerminalMode::Raw);
  if (const std::string& notice = parts_->environment.notice(); !notice.empty()) {
    parts_->standard_error.Write(VisibleText(notice, kMostNoticeBytes) + "\n");
  }
  if (tty_fd >= 0) {
    parts_->terminal = std::make_unique<PosixTerminal>(tty_fd, utf8, Capabilities(parts_->standard_error));
    parts_->terminal->session().KeepSignalKeys(!stdin_is_terminal);
    parts_->tty_input = std::make_unique<PosixInput>(tty_fd, parts_->terminal.get());
    host_.terminal = parts_->terminal.get();
    parts_->launcher.SetSession(&parts_->terminal->session());
    host_.tty_input = parts_->tty_input.get();
    parts_->stdin_input.SetTerminal(parts_->terminal.get());
  } else {
    host_.control_without_terminal = &parts_->control_without_terminal;
  }
  host_.utf8_locale = utf8;
  host_.stdin_input = &parts_->stdin_input;
  host_.standard_output = &parts_->standard_output;
  host_.standard_error = &parts_->standard_error;
  host_.stdin_is_terminal = stdin_is_terminal;
  host_.stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  host_.stderr_is_terminal = tty_fd >= 0 && SameTerminal(STDERR_FILENO, STDOUT_FILENO);
  host_.launcher = &parts_->launcher;
  host_.clock = &parts_->clock;
  host_.environment = &parts_->environment;
}

PosixHost::~PosixHost() {
  if (parts_->terminal) ::close(parts_->terminal->fd());
}

bool PosixHost::ScreenCannotBeDrawn() const {
  if (!host_.terminal || !host_.stdout_is_terminal) return false;
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") == 0;
}

}  // namespace kx::platform
