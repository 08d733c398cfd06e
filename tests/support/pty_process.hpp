// SPDX-License-Identifier: MIT
// A program run in a pseudo-terminal, for the end-to-end tests and the
// benchmarks: started, typed to, read from and waited for, with the
// terminal's answers to its questions written back.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::test {

using PtyClock = std::chrono::steady_clock;

// Milliseconds until `deadline`, 0 once it has passed.
int MsLeft(PtyClock::time_point deadline);

struct PtyStart {
  std::vector<std::string> argv;         // argv[0] is the file run
  std::vector<std::string> environment;  // exactly these NAME=value entries
  std::string directory;                 // empty: this process's
  std::string stdin_path;                // standard input from this file; empty: the terminal
  const termios* settings = nullptr;     // nullptr: the system's defaults for a new terminal
  int cols = 80;
  int rows = 25;
  // Runs in the child just before the exec, once the terminal and standard
  // input are in place.
  std::function<void()> child_setup;
};

// The link between the program and its terminal, as a slow remote line
// has it: the terminal's answers come back late, and bytes pass at a
// modem's rate. The default is a local terminal: nothing held back.
struct PtyLink {
  // How late each answer to the program's questions arrives, in the order
  // asked; the last holds for every later one (empty: at once).
  std::vector<int> answer_delays_ms;
  // The rate bytes pass at both ways (0: as fast as the pseudo-terminal);
  // 960 is a 9600 baud line, 240 a 2400 baud one.
  int bytes_per_second = 0;
};

class PtyProcess {
 public:
  // The terminal: given each piece the program wrote, what it answers.
  // Without one, every cursor position question is answered with row 1,
  // column 1.
  using Terminal = std::function<std::string(std::string_view written)>;

  explicit PtyProcess(Terminal terminal = {}) : terminal_(std::move(terminal)) {}
  ~PtyProcess();  // a program still running is killed, and what is left of its session
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void Start(const PtyStart& start);  // throws std::runtime_error when it cannot fork

  // Reads what the program wrote, for up to timeout_ms; false on nothing.
  bool Pump(int timeout_ms);
  // Reads until `marker` shows in what arrived from offset `from`; false on timeout.
  bool ReadUntil(std::string_view marker, std::size_t from = 0, int timeout_ms = 10000);
  // Reads until nothing has come for quiet_ms, or for timeout_ms in all (-1: no limit).
  void Drain(int quiet_ms = 50, int timeout_ms = -1);
  // Types the bytes, reading meanwhile so that a program answering them cannot block.
  void Write(std::string_view bytes);

  // Waits for the end, reading in steps of up to step_ms: the wait status.
  std::optional<int> WaitExit(int timeout_ms, int step_ms = 20);
  // Collects the ended program without waiting (options 0: waits); true once it has ended.
  bool Reap(int options);
  void Signal(int signal_number);
  // Hangs the terminal up, as a dropped remote link does.
  void CloseMaster();
  // A new window size: the foreground group gets SIGWINCH when it differs.
  void Resize(int cols, int rows);

  // How many bytes the program has written that nobody has read yet.
  int UnreadOutputBytes() const;
  // What is waiting in the terminal's input for the next reader, taken
  // without waiting.
  std::string TakeUnreadInput();
  termios CurrentTermios() const;
  // Whether the terminal answers the program's questions at all.
  void SetAnswerReports(bool answer) { answer_reports_ = answer; }
  // The line between the program and the terminal, from now on.
  void SetLink(PtyLink link) { link_ = std::move(link); }
  // Answers the terminal gave that the link has not yet delivered.
  bool AnswersInFlight() const { return !in_flight_.empty(); }

  pid_t pid() const { return pid_; }
  // The session the program runs in: the child leads it (login_tty), so its
  // number is the child's. What the program starts stays in it, even
  // after the program has ended, unless it leaves it itself (setsid).
  pid_t session() const { return pid_; }
  int master() const { return master_; }
  // The terminal's settings as they were before the program started.
  const termios& initial_settings() const { return initial_settings_; }
  std::optional<int> status() const { return status_; }
  const std::string& output() const { return output_; }
  PtyClock::time_point started() const { return started_; }
  // User plus system CPU seconds and the peak resident kilobytes, known once ended.
  double cpu_seconds() const { return cpu_seconds_; }
  long max_rss_kb() const { return max_rss_kb_; }

 private:
  // The answers of a terminal without a screen to the questions in what
  // arrived from offset `from`.
  std::string AnswerAtHome(std::size_t from) const;
  // Sends the terminal's answers, at once or through the link.
  void Answer(std::string answers);
  // Writes the answers the link has carried by now.
  void DeliverDueAnswers();
  // How many bytes one read may take, and when the link lets the next one in.
  std::size_t ReadLimit() const;
  void Carried(std::size_t bytes);

  struct HeldAnswer {
    PtyClock::time_point due;
    std::string bytes;
  };
  Terminal terminal_;
  int master_ = -1;
  termios initial_settings_{};
  pid_t pid_ = -1;
  std::optional<int> status_;
  double cpu_seconds_ = 0;
  long max_rss_kb_ = 0;
  bool answer_reports_ = true;
  PtyLink link_;
  std::vector<HeldAnswer> in_flight_;  // in the order they are due
  std::size_t answers_given_ = 0;
  PtyClock::time_point link_free_at_{};  // a paced link carries the next byte from then on
  std::string output_;
  PtyClock::time_point started_;
};

}  // namespace kx::test
