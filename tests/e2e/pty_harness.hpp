// SPDX-License-Identifier: MIT
// Runs the built program in a pseudo-terminal and reads its screen back
// through libvterm, as a terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"
#include "support/vterm_readback.hpp"

struct VTerm;
struct VTermScreen;

namespace kx::e2e {

// The program the end-to-end tests run: this build's, or the one named by
// KX_PROGRAM_UNDER_TEST, so that a new test can be shown failing on an
// older build of the program.
inline const char* ProgramUnderTest() {
  const char* other = std::getenv("KX_PROGRAM_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : KX_PROGRAM;
}

struct CellView {
  std::string glyph;  // UTF-8
  int fg = -1;        // palette index, -1 for the terminal's default
  int bg = -1;
  bool blink = false;
};

using test::AnsiIndexOfPc;

class PtySession {
 public:
  PtySession(int cols = 80, int rows = 25);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program with exactly this environment (NAME=value entries);
  // with `stdin_path`, standard input is that file instead of the terminal.
  void Start(const std::vector<std::string>& environment, const std::string& directory = "",
             const std::string& stdin_path = "");
  // The program's arguments (after its name) for the next Start.
  void SetArguments(std::vector<std::string> args) { args_ = std::move(args); }
  // Runs in the child just before the program is started (after the
  // terminal and standard input are in place): to close a descriptor, to
  // leave the controlling terminal, ...
  void SetChildSetup(std::function<void()> setup) { child_setup_ = std::move(setup); }
  // Runs the program through these first arguments (a wrapper such as
  // `sh -c '"$0" "$@"; echo done'`): the program's path and its arguments follow.
  void SetWrapper(std::vector<std::string> wrapper) { wrapper_ = std::move(wrapper); }
  // Hangs the terminal up, as a dropped remote link does.
  void CloseMaster() { process_.CloseMaster(); }
  // How many bytes the program has written that nobody has read yet.
  int UnreadOutputBytes() const { return process_.UnreadOutputBytes(); }
  // What is waiting in the terminal's input for the next reader (the
  // operator's shell after the program), taken without waiting.
  std::string TakeUnreadInput() { return process_.TakeUnreadInput(); }
  pid_t pid() const { return process_.pid(); }
  // The terminal's session: the program and everything it starts, also
  // what outlives it (support/processes.hpp finds them).
  pid_t session() const { return process_.session(); }
  void Type(std::string_view bytes) { process_.Write(bytes); }
  // Shows text on the terminal as if something had written it before the start.
  void Prefill(std::string_view bytes);
  void Signal(int signal_number) { process_.Signal(signal_number); }
  // Gives the window a new size, as a terminal's user does: the program's
  // foreground group gets SIGWINCH when the size differs.
  void Resize(int cols, int rows);

  // Reads the terminal until `done` holds, or the time is up.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000);
  // Waits until the text shows anywhere on the screen.
  bool WaitForText(std::string_view text, int timeout_ms = 10000);
  // Waits until `text` is among the bytes the terminal was sent: for what
  // another process writes that the program may paint over at once.
  bool WaitForOutput(std::string_view text, int timeout_ms = 10000);
  // Waits until nothing has been written for quiet_ms.
  void Settle(int quiet_ms = 150, int timeout_ms = 5000) { process_.Drain(quiet_ms, timeout_ms); }
  // Waits for the program to end: its wait status.
  std::optional<int> WaitExit(int timeout_ms = 10000) { return process_.WaitExit(timeout_ms); }
  // The same without reading what the program writes: a terminal that has
  // stopped taking output.
  std::optional<int> WaitExitWithoutReading(int timeout_ms);

  std::string Row(int row) const;  // 1-based, trailing blanks cut
  std::string ScreenText() const;
  CellView Cell(int row, int col) const;
  std::pair<int, int> Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }
  int MouseMode() const { return mouse_mode_; }  // 0: no mouse reports
  // Whether the terminal's settings now equal those before the start.
  bool TermiosUnchanged() const;
  termios CurrentTermios() const { return process_.CurrentTermios(); }
  // Whether the terminal answers the program's questions (the cursor position report).
  void SetAnswerReports(bool answer) { process_.SetAnswerReports(answer); }
  // The line to the terminal: answers that come back late, bytes at a modem's pace.
  void SetLink(test::PtyLink link) { process_.SetLink(std::move(link)); }
  // Whether answers the terminal gave are still on their way to the program.
  bool AnswersInFlight() const { return process_.AnswersInFlight(); }
  const std::string& output() const { return process_.output(); }
  // CPU time the program used, known once it has ended.
  double cpu_seconds() const { return process_.cpu_seconds(); }

 private:
  // Shows what the program wrote: the terminal's answers to its questions.
  std::string Show(std::string_view written);
  static int OnTermProp(int prop, void* value, void* user);

  int cols_;
  int rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int mouse_mode_ = 0;
  std::vector<std::string> args_;
  std::vector<std::string> wrapper_;
  std::function<void()> child_setup_;
  test::PtyProcess process_{[this](std::string_view written) { return Show(written); }};
};

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

using test::ReadFile;
using test::WriteExecutable;
using test::WriteFile;

}  // namespace kx::e2e
