// SPDX-License-Identifier: MIT
// Output lost on a redirected standard output (a full device, a pipe whose
// reader has gone): the run still does what its input asks, then says in
// one line what was lost and ends with status 1. Children start with
// SIGPIPE at its default all the same.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// Where standard output goes in the child, standard error to `err_path`.
enum class Sink { FullDevice, ClosedPipe };

std::function<void()> OutputTo(Sink sink, const std::string& err_path) {
  return [sink, err_path] {
    if (sink == Sink::FullDevice) {
      const int fd = ::open("/dev/full", O_WRONLY);
      if (fd < 0) _exit(125);
      ::dup2(fd, STDOUT_FILENO);
    } else {
      int ends[2];
      if (::pipe(ends) != 0) _exit(125);
      ::close(ends[0]);  // nobody will ever read it
      ::dup2(ends[1], STDOUT_FILENO);
    }
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0) _exit(125);
    ::dup2(err, STDERR_FILENO);
  };
}

struct SinkCase {
  Sink sink;
  const char* error;  // as the host says it
};

constexpr SinkCase kSinks[] = {
    {Sink::FullDevice, "No space left on device"},
    {Sink::ClosedPipe, "Broken pipe"},
};

TEST(LostOutput, ARunGoesOnThenSaysWhatWasLostAndEndsWithStatus1) {
  for (const SinkCase& c : kSinks) {
    // WCFILE (selection 5) notes that it ran, and which signals it started with ignored.
    BbsTree bbs;
    WriteExecutable(bbs.drive + "/WC30/WCFILE", "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status > '" + bbs.marker + "'\n");
    const std::string answers = bbs.tmp.path() + "/answers";
    std::ofstream(answers) << "WC30\rC:\rkkk5\r0\rk";
    const std::string err = bbs.tmp.path() + "/err";
    PtySession pty;
    pty.SetChildSetup(OutputTo(c.sink, err));
    pty.Start(bbs.Environment(), "/", answers);
    EXPECT_TRUE(ExitedWith(pty.WaitExit(), 1)) << c.error;
    // The launch the input asked for happened, with SIGPIPE (signal 13) not ignored.
    const std::string ignored = ReadFile(bbs.marker);
    ASSERT_FALSE(ignored.empty()) << c.error << ": WCFILE did not run";
    const unsigned long long mask = std::stoull(ignored.substr(ignored.find(':') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0u) << c.error << ": " << ignored;
    // One line says it, with how much of how much was lost.
    const std::string said = ReadFile(err);
    const std::regex line("kaldorex: standard output: " + std::string(c.error) +
                          "; ([0-9]+) of ([0-9]+) bytes were lost\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(said, parts, line)) << c.error << ": standard error is [" << said << "]";
    EXPECT_GT(std::stoull(parts[1]), 0u);
    EXPECT_LE(std::stoull(parts[1]), std::stoull(parts[2]));
  }
}

TEST(LostOutput, HelpAndVersionSayAFailedWriteAndEndWithStatus1) {
  for (const char* option : {"--help", "--version"}) {
    for (const SinkCase& c : kSinks) {
      TempDir tmp;
      const std::string err = tmp.path() + "/err";
      PtySession pty;
      pty.SetArguments({option});
      pty.SetChildSetup(OutputTo(c.sink, err));
      pty.Start(BaseEnvironment(tmp.path()), "/");
      EXPECT_TRUE(ExitedWith(pty.WaitExit(), 1)) << option << " " << c.error;
      EXPECT_EQ(ReadFile(err), "kaldorex: standard output: " + std::string(c.error) + "\n") << option;
    }
  }
}

}  // namespace
}  // namespace kx::e2e
