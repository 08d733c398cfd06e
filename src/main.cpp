// SPDX-License-Identifier: MIT
// Reads the command line, builds the real host and hands control to start-up.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/screens.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/standard_descriptors.hpp"
#include "platform/posix/standard_stream.hpp"
#include "platform/test_hooks.hpp"
#include "system/phrases.hpp"
#include "system/startup.hpp"

namespace {

// Answers help, version and misuse from the command line alone, before a host is built. A run
// first checks that the screen can be drawn, then passes the main routine to RunWithOrderlyEnd,
// whose plan supplies the exit status. Messages about misuse or an unusable terminal go to
// standard error, so standard output carries only what was asked for.
constexpr int kMisuseStatus = 2;
constexpr int kCannotDrawStatus = 1;

void Print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// The usage or the version on standard output; a write that fails is said,
// and the status is 1.
int Show(std::string_view text) {
  const int error = kx::platform::WriteStandardOutput(text);
  if (error == 0) return 0;
  Print(stderr, kx::system::PhraseText(kx::system::Phrase::StandardOutputFailed));
  Print(stderr, kx::platform::ErrorDescription(error));
  Print(stderr, "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kx::platform::OpenClosedStandardDescriptors();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kx::app::CommandLine command_line = kx::app::ParseCommandLine(args);
  switch (command_line.action) {
    case kx::app::CommandLine::Action::Help: return Show(kx::app::UsageText());
    case kx::app::CommandLine::Action::Version: return Show(kx::app::VersionText(KALDOREX_VERSION));
    case kx::app::CommandLine::Action::Misuse:
      Print(stderr, command_line.misuse);
      Print(stderr, "\n");
      Print(stderr, kx::app::UsageHint());
      Print(stderr, "\n");
      return kMisuseStatus;
    case kx::app::CommandLine::Action::Run: break;
  }

  kx::platform::PosixHost posix;
  if (posix.ScreenCannotBeDrawn()) {
    Print(stderr, kx::system::PhraseText(kx::system::Phrase::TerminalCannotShowScreen));
    Print(stderr, "\n");
    return kCannotDrawStatus;
  }
  std::function<void(kx::system::Services&)> routine = [&](kx::system::Services& s) {
    kx::app::MainRoutine(s, command_line.answers);
  };
#ifdef KALDOREX_TEST_HOOKS
  // Test builds only: a crash after the first screen, for the tests of the fault path.
  if (kx::platform::TestCrashRequested()) {
    routine = [](kx::system::Services& s) {
      s.console.ClearScreen();
      s.console.Flush();
      kx::platform::CrashForTest();
    };
  }
#endif
  // An end by a signal dies by it in the session's end row, and does not return here.
  return kx::system::RunWithOrderlyEnd(posix.host(), routine).status;
}
