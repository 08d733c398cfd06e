// SPDX-License-Identifier: MIT
// The tests' look-ups of processes in /proc: a process's stat fields, its
// state and children, and the processes of one terminal session or one
// process group, found by that number and never by a command's name across
// the machine: two copies of the suite, or anyone else's programs, run the
// same commands at the same time.
//
// The look-ups by terminal take the terminal the test runs the program in
// (anything with session() and WaitUntil(), such as the end-to-end tests'
// PtySession); those that wait read that terminal meanwhile, so that the
// program is never blocked on a full terminal while a test waits for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kx::test {

// Fields of /proc/PID/stat, as proc(5) counts them: 3 the state, 5 the
// process group, 6 the session, 8 the terminal's foreground group, 14 and
// 15 the CPU times, 19 the nice value.
inline constexpr int kStateField = 3;
inline constexpr int kGroupField = 5;
inline constexpr int kSessionField = 6;

// A small /proc file read whole: "" once the process is gone.
std::string ReadProcFile(const std::string& path);

// Field `n` (3 or more) of a stat line, read after the command name (which
// may hold blanks and parentheses); "" when it has none.
std::string StatLineField(const std::string& stat, int n);

// Field `n` of the process's stat line; "" once the process is gone.
std::string ProcStatField(pid_t pid, int n);

// The same as a number; -1 once the process is gone.
long ProcStatNumber(pid_t pid, int n);

// The state letter (R, S, T, Z, ...), or '?' once the process is gone.
char StateOf(pid_t pid);

// The children of `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid);

struct ProcessEntry {
  pid_t pid = -1;
  char state = '?';          // R, S, T, Z, ...
  std::string command_line;  // each argument followed by a blank
};

// Every process, zombies too, whose stat field `field` (kGroupField,
// kSessionField) is `number`. A session's or a group's number is not given
// to a new process while any process still has it, so this finds only
// that session's or group's processes, even after their leader has ended.
std::vector<ProcessEntry> ProcessesWhose(int field, pid_t number);

// The live processes (zombies left out) of session `session` whose command
// line, each argument followed by a blank, `matches`.
std::vector<pid_t> ProcessesWhere(pid_t session, const std::function<bool(const std::string&)>& matches);

// Whether `pid` is a live process (not a zombie nobody has reaped yet) of
// session `session`: a number that is another session's now was given to a
// new process after the one looked for ended.
bool LivesInSession(pid_t pid, pid_t session);

// Whether every process of group `group` is stopped (or has ended).
bool GroupStopped(pid_t group);

// Sends the signal to `pid` only while it is still in session `session`:
// a pid found by a scan may have ended and been given to another process
// since.
bool SignalInSession(pid_t pid, pid_t session, int signal_number);

// Kills what is left of a session: what a program under test (or a test
// that failed half-way) left running.
void KillSession(pid_t session);

// Look-ups in the terminal's session: the program and everything it
// starts, also what outlives it.

// Whether `pid` is a live process of the terminal's session: a process of
// this test, not one that took its number since.
template <typename Terminal>
bool LivesInSession(const Terminal& pty, pid_t pid) {
  return LivesInSession(pid, pty.session());
}

// The session's processes whose command line is exactly `text`.
template <typename Terminal>
std::vector<pid_t> ProcessesRunning(const Terminal& pty, const std::string& text) {
  return ProcessesWhere(pty.session(), [&text](const std::string& cmdline) { return cmdline == text + " "; });
}

// The session's processes whose command line holds `part`.
template <typename Terminal>
std::vector<pid_t> ProcessesWith(const Terminal& pty, const std::string& part) {
  return ProcessesWhere(pty.session(),
                        [&part](const std::string& cmdline) { return cmdline.find(part) != std::string::npos; });
}

// Waits until a process of the session runs `text`: those that do.
template <typename Terminal>
std::vector<pid_t> WaitForProcess(Terminal& pty, const std::string& text, int timeout_ms = 10000) {
  std::vector<pid_t> found;
  pty.WaitUntil([&] { return !(found = ProcessesRunning(pty, text)).empty(); }, timeout_ms);
  return found;
}

// Waits until none of the session's processes runs `text`: those still
// running once the time is up (none when it held).
template <typename Terminal>
std::vector<pid_t> WaitUntilNoneRuns(Terminal& pty, const std::string& text, int timeout_ms = 10000) {
  std::vector<pid_t> left;
  pty.WaitUntil([&] { return (left = ProcessesRunning(pty, text)).empty(); }, timeout_ms);
  return left;
}

// Waits until the process's state letter is `state`.
template <typename Terminal>
bool WaitForState(Terminal& pty, pid_t pid, char state, int timeout_ms = 10000) {
  return pty.WaitUntil([&] { return StateOf(pid) == state; }, timeout_ms);
}

// The only child of `parent`, once it has exactly one; -1 if it never has
// (a test must not send a signal to that).
template <typename Terminal>
pid_t OnlyChildOf(Terminal& pty, pid_t parent, int timeout_ms = 10000) {
  std::vector<pid_t> children;
  pty.WaitUntil([&] { return (children = ChildrenOf(parent)).size() == 1; }, timeout_ms);
  return children.size() == 1 ? children[0] : -1;
}

}  // namespace kx::test
