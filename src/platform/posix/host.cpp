// SPDX-License-Identifier: MIT
#include "platform/posix/host.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/control_without_terminal.hpp"
#include "platform/posix/host_facts.hpp"
#include "platform/posix/input_source.hpp"
#include "platform/posix/launcher.hpp"
#include "platform/posix/screen_capabilities.hpp"
#include "platform/posix/screen_terminal.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/standard_stream.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/visible_text.hpp"

namespace kx::platform {

namespace {

// The most bytes of the notice said.
constexpr std::size_t kMostNoticeBytes = 1000;

}  // namespace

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
    parts_->terminal = std::make_unique<PosixTerminal>(tty_fd, utf8, ScreenCapabilities(parts_->standard_error));
    parts_->terminal->control().KeepSignalKeys(!stdin_is_terminal);
    parts_->tty_input = std::make_unique<PosixInput>(tty_fd, parts_->terminal.get());
    host_.terminal = parts_->terminal.get();
    parts_->launcher.SetTerminalControl(&parts_->terminal->control());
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
