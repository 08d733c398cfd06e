// SPDX-License-Identifier: MIT
#include "system/shell_quote.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/installed.hpp"

namespace kx::system {
namespace {

// What `shell -c SCRIPT` prints on standard output.
std::string RunShell(const std::string& shell, const std::string& script) {
  int out[2];
  if (::pipe(out) != 0) return "<no pipe>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // posix_spawn takes an array of pointers to writable characters, so the arguments are copied
  // into strings whose buffers live until the call is done.
  std::string sh = shell, dash_c = "-c", text = script;
  char* argv[] = {sh.data(), dash_c.data(), text.data(), nullptr};
  // With HOME as the sole variable, the caller's environment cannot change the result, and an
  // unquoted $HOME would show up as /nonexistent.
  char home[] = "HOME=/nonexistent";
  char* envp[] = {home, nullptr};
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string got;
  char buffer[256];
  // The parent's write end is closed by now. If it were still open, read would never meet the end
  // of the data and this loop would hang.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  // The pid is valid only if the spawn succeeded. Waiting comes after reading, because a child
  // with more output than the pipe holds could not finish before it is read.
  if (error == 0) ::waitpid(pid, nullptr, 0);
  return got;
}

// Each kind of character breaks in its own way: blanks split a word, $( ) and backquotes run a
// command, a newline ends one, and quotes and backslashes upset the quoting itself.
const char* const kTexts[] = {
    "/tmp/plain", "/tmp/with space", "/tmp/it's",        "/tmp/\"dq\"",    "/tmp/$(touch PWNED)", "/tmp/$HOME",
    "/tmp/`id`",  "/tmp/new\nline",  "/tmp/back\\slash", "/tmp/\\'mix'\\", "/tmp/;|&<>*",         "",
};

// Each shell's parser reads the quoted text back as the same bytes.
TEST(ShellQuote, EveryShellReadsTheTextBackUnchanged) {
  // Fish has its own quoting function because it treats a backslash inside single quotes as an
  // escape before a quote or another backslash, where a POSIX shell takes it literally.
  struct Shell {
    const char* path;
    std::string (*quote)(std::string_view);
  };
  const Shell shells[] = {{"/bin/sh", QuoteForPosixShell},
                          {"/bin/dash", QuoteForPosixShell},
                          {"/bin/bash", QuoteForPosixShell},
                          {"/usr/bin/zsh", QuoteForPosixShell},
                          {"/usr/bin/fish", QuoteForFish}};
  for (const Shell& shell : shells) {
    // A shell that is not installed is passed over without a failure, so a pass covers those
    // present on this machine.
    if (!test::Installed(shell.path)) continue;
    for (const char* text : kTexts) {
      // The '%s' format adds no newline and interprets nothing in its argument, so the output must
      // equal the text byte for byte.
      EXPECT_EQ(RunShell(shell.path, "printf '%s' " + shell.quote(text)), text) << shell.path << ": " << text;
    }
  }
}

}  // namespace
}  // namespace kx::system
