// The terminal on POSIX: termios modes, size, and the bytes sent to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <utility>

#include "platform/host.hpp"

namespace kx::platform {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(int fd, bool utf8, TerminalCapabilities caps) : fd_(fd), utf8_(utf8), caps_(std::move(caps)) {}

  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool Utf8() const override { return utf8_; }
  TerminalCapabilities Capabilities() const override { return caps_; }
  void EnterRawMode() override;
  void RestoreOperatorMode() override;
  void AdoptCurrentModeAsOperators() override;
  void ReclaimForeground() override;
  std::size_t TypeIn(std::string_view bytes) override;

  // For the launcher's job control.
  std::optional<termios> CurrentSettings() const;
  void ApplySettings(const termios& settings);
  pid_t ForegroundGroup() const;
  void GiveForeground(pid_t group);

  // While the keys come from redirected standard input the terminal's own
  // keys are not read, so its Ctrl+C must still reach the program as
  // SIGINT (Ctrl+Break): raw mode then keeps the signal keys.
  void KeepSignalKeys(bool keep) { keep_signal_keys_ = keep; }

  int fd() const { return fd_; }
  bool raw() const { return raw_; }
  // Keys typed before the program started were read in the operator's line
  // mode, which turned Enter into LF; this undoes that for those bytes only.
  void UndoLineModeOnTypeAhead(std::string& bytes);

 private:
  void Publish();

  int fd_;
  bool utf8_;
  TerminalCapabilities caps_;
  bool raw_ = false;
  bool keep_signal_keys_ = false;
  int typed_ahead_ = 0;  // bytes waiting when raw mode was first entered
  std::optional<termios> operators_;
};

// Colours reset, cursor shown with the terminal's default shape; signal-safe.
void SendResetSequence(int fd);

// Puts the terminal back from a signal handler: async-signal-safe calls only.
void RestoreTerminalFromSignal();

}  // namespace kx::platform
