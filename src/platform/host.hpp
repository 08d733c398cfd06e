// SPDX-License-Identifier: MIT
// The narrow interfaces through which the program reaches its host. The
// POSIX implementations live beside this file; tests bring small fakes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cursor_questions.hpp"
#include "platform/terminal_capabilities.hpp"
#include "platform/terminal_session.hpp"

namespace kx::platform {

struct TerminalSize {
  int cols = 80;
  int rows = 25;
};

// The console's own part in handing the terminal over and taking it back:
// the session calls these at their place among its steps.
class ConsoleSteps {
 public:
  virtual ~ConsoleSteps() = default;
  virtual void PaintLastFrame() = 0;      // the frame so far, cursor shown, colours reset
  virtual void HandBack() = 0;            // the terminal's own colours, cursor and shape (the end)
  virtual void GiveBackReadAhead() = 0;   // redirected input read ahead goes back to its descriptor
  virtual void TakeWaitingKeys() = 0;     // everything the terminal holds, into the key queue
  virtual void TypeAheadIntoChild() = 0;  // keys typed ahead go into the terminal's input
  virtual void TakeBackTypeAhead() = 0;   // what the terminal holds, then the keys not typed in
  virtual void AskCursorPosition() = 0;   // where the child left the cursor
  virtual void AwaitCursorAnswers() = 0;  // the questions outstanding answered, or their wait over
  virtual void SendReset() = 0;           // the modes a child may leave set, back to the program's
  virtual void ForgetScreen() = 0;        // nothing the terminal shows is known any more
  virtual void Repaint() = 0;             // the whole screen, now
  // How the child ended, told before the take-back's steps: `failed` when
  // by a signal or with a status other than 0.
  virtual void ChildEndSeen(bool /*failed*/) {}
};

// The terminal the screen is painted on, and who has it.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Sends bytes; throws TerminalGone when the terminal has gone away.
  virtual void Write(std::string_view bytes) = 0;
  virtual TerminalSize Size() = 0;
  // Whether glyphs can be sent as UTF-8 (the locale's character set).
  virtual bool Utf8() const = 0;
  // What the terminal understands (TERM's terminfo entry, NO_COLOR).
  virtual TerminalCapabilities Capabilities() const { return {}; }
  // The cursor position questions written to it and not yet answered: its
  // session counts each one Write sends whole.
  virtual CursorQuestions& cursor_questions() = 0;
  // The console's steps, called during the four below.
  virtual void SetConsoleSteps(ConsoleSteps* steps) = 0;
  // Raw mode for the program; the operator's settings are saved first.
  virtual void Start() = 0;
  // To a child (or the interpreter's messages): the operator's settings.
  virtual void HandOver() = 0;
  // Back from the child: the foreground, the settings (the child's when a
  // line mode with echo), raw mode, the cursor position, the reset. With
  // an end signal pending it throws SignalEnd instead: the end takes the
  // terminal back from the child itself.
  virtual void TakeBack() = 0;
  // The orderly end, every step of it (`signal_number` not 0: an end by
  // that signal, which the program then dies by: no return then). Nothing
  // it writes can fail it.
  virtual void End(int signal_number) = 0;
  // How many bytes the terminal's input can still take (the line mode's
  // queue less what waits there).
  virtual std::size_t TypeInRoom() { return 0; }
  // Puts bytes in the terminal's input as if typed (for a child to read);
  // returns how many it took (none where the terminal refuses).
  virtual std::size_t TypeIn(std::string_view /*bytes*/) { return 0; }
};

// One thing that happened on an input: bytes, or a host signal.
struct InputEvent {
  // WindowChanged: the window may have a new size (the screen is painted
  // anew only when it has).
  enum class Kind { Bytes, Timeout, EndOfInput, Interrupt, WindowChanged, Terminate };
  Kind kind = Kind::Timeout;
  std::string bytes;
  int signal_number = 0;  // for Terminate
};

// The most bytes one read of an input takes; a read of fewer took all there was.
inline constexpr std::size_t kReadChunkBytes = 4096;

// Bytes from the keyboard's terminal or from redirected standard input.
// Waiting blocks in poll(): no CPU is used while nothing comes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Waits up to timeout_ms (negative: without limit) for the next event.
  virtual InputEvent Next(int timeout_ms) = 0;
  // Before a child starts: bytes read ahead and not yet handed out go back
  // to the descriptor, where that is possible.
  virtual void GiveBackReadAhead() {}
  // Whether the next event is already here, read ahead: taking it waits for
  // nothing and reads nothing.
  virtual bool HoldsReadAhead() const { return false; }
};

// What became of the bytes written to a stream.
struct WriteTally {
  std::size_t written = 0;  // bytes handed to the stream
  std::size_t lost = 0;     // of them, in writes that failed
  int error = 0;            // the first failure's errno; 0: none failed
};

// Standard output when it is not the terminal, or standard error. A failed
// write does not stop the run: it is counted, for one line at the end.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual WriteTally Tally() const { return {}; }
};

// The host's text for an errno value, such as "No space left on device".
std::string ErrorDescription(int error_number);

// A file's name and whole text, for a private directory.
struct NamedText {
  std::string name;
  std::string text;
};

// Files a child reaches only through descriptors it inherits, as
// /dev/fd/N: nothing another user can open, rename or replace, and nothing
// left behind. Each Add gives the child's descriptor number (10 or more:
// 3 to 9 belong to the users' own scripts).
class InheritedFiles {
 public:
  virtual ~InheritedFiles() = default;
  // A text the child may read as often as it likes; it never blocks.
  virtual bool AddText(int number, std::string_view text) = 0;
  // An empty file the child writes (truncating it as often as it likes);
  // read back with Report() once the child has ended, without waiting for
  // anything the child left running.
  virtual bool AddReport(int number) = 0;
  // A private directory holding `files`, for a shell that reads its
  // start-up files from a directory.
  virtual bool AddDirectory(int number, const std::vector<NamedText>& files) = 0;
  // What the report holds now; "" when it is empty or too long to be a path.
  virtual std::string Report() const = 0;
  // Why the last Add failed, such as "No space left on device".
  virtual std::string FailureText() const = 0;
  // The host's descriptors and the numbers they take in the child.
  virtual std::vector<std::pair<int, int>> Descriptors() const { return {}; }
};

struct LaunchRequest {
  std::string program;                   // a path, used as it is
  std::vector<std::string> args;         // without argv[0]
  std::string directory;                 // host directory the child starts in
  std::vector<std::string> environment;  // the whole environment, NAME=value
  InheritedFiles* inherited = nullptr;   // descriptors the child gets beside 0-2
  // The operator's interactive shell: it ignores SIGTERM, and an end hangs
  // it up instead, as a logout does.
  bool interactive_shell = false;
};

struct LaunchResult {
  // DirectoryNotEntered: the child's directory is gone or may not be entered.
  enum class Outcome { Ran, NotFound, NoMemory, Refused, DirectoryNotEntered };
  Outcome outcome = Outcome::Ran;
  int exit_status = 0;    // as a shell reports it: 128 + the signal after a signal
  int signal_number = 0;  // not 0: the child was ended by this signal instead
  int error_number = 0;   // why the launch failed, where the host says
  // Ended by a signal, or with a status other than 0.
  bool Failed() const { return outcome == Outcome::Ran && (signal_number != 0 || exit_status != 0); }
};

// The host's name of a signal, such as "Segmentation fault" for SIGSEGV.
std::string SignalDescription(int signal_number);

// Starts a child and waits for it.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual LaunchResult Run(const LaunchRequest& request) = 0;
  // Text written where a child's output goes (the built-in interpreter's messages).
  virtual void WriteAsChild(std::string_view text) = 0;
  // SIGTERM or SIGHUP when one is pending, else 0: a long look-up before a
  // launch asks between its steps, so that the end is not kept waiting.
  virtual int PendingEndSignal() const { return 0; }
  // Descriptors for the next child; `tmpdir` (TMPDIR) is where a private
  // directory may go when it is safe from other users. Null where the host
  // has none: a shell then starts as it is.
  virtual std::unique_ptr<InheritedFiles> MakeInheritedFiles(std::string_view /*tmpdir*/) { return nullptr; }
  // Whether a child could start in `directory` (it exists and may be entered).
  virtual bool CanStartIn(const std::string& directory) const;
};

struct LocalDate {
  int year = 2000;
  int month = 1;
  int day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate Today() = 0;
  // A short fixed pause that uses no CPU.
  virtual void Pause(int milliseconds) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The entries in their order, each NAME=value as stored.
  virtual const std::vector<std::string>& Entries() const = 0;
  virtual std::string WorkingDirectory() const = 0;
  // Whether `path` names an existing directory (a symbolic link to one counts).
  virtual bool IsDirectory(const std::string& path) const;
};

// Everything the program gets from its host, handed over at start.
struct Host {
  Terminal* terminal = nullptr;     // null: no terminal, the screen is painted nowhere
  ByteSource* tty_input = nullptr;  // the terminal's keys; null without a terminal
  ByteSource* stdin_input = nullptr;
  StandardOutput* standard_output = nullptr;
  StandardOutput* standard_error = nullptr;  // null: what would go there is dropped
  bool stdin_is_terminal = true;
  bool stdout_is_terminal = true;
  bool stderr_is_terminal = false;  // standard error is the terminal standard output is
  bool utf8_locale = false;         // the locale's character set is UTF-8
  Launcher* launcher = nullptr;
  Clock* clock = nullptr;
  Environment* environment = nullptr;
  // Without a terminal, the session's steps that are still the host's (the
  // signals' modes, the death by an end signal); null: none.
  TerminalControl* control_without_terminal = nullptr;
};

}  // namespace kx::platform
