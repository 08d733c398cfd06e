// SPDX-License-Identifier: MIT
// The whole program over the fake host: set-up answers, menu selections,
// keys, resizes, interrupts and ends chosen by the input, from the terminal
// or from redirected standard input. However it goes, the program ends
// through the orderly end: an exit plan, never an escaping exception, with
// the operator's terminal settings put back.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/screens.hpp"
#include "support/fake_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  kx::test::Rig rig;
  rig.environment.entries = {"SHELL=/nonexistent/shell", "PATH="};
  const bool redirected = data[0] & 1;
  rig.host.stdin_is_terminal = !redirected;
  kx::test::FakeInput& input = redirected ? rig.stdin_bytes : rig.keys;
  using Kind = kx::platform::InputEvent::Kind;
  // The input in pieces: a control byte, then the piece's bytes.
  std::size_t at = 1;
  int events = 0;
  while (at < size && events++ < 200) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x1F, size - at);
    switch (control >> 5) {
      case 0: input.Event(Kind::Timeout); break;
      case 1: input.Event(Kind::WindowChanged); break;
      case 2: input.Event(Kind::Interrupt); break;
      case 3:
        if (control & 0x10) input.Event(Kind::Terminate, control & 1 ? SIGTERM : SIGHUP);
        break;
      default: break;
    }
    input.Bytes(std::string(reinterpret_cast<const char*>(data + at), length));
    at += length;
  }
  const kx::system::ExitPlan plan = rig.Run([](kx::system::Services& s) { kx::app::MainRoutine(s); });
  if (plan.status != 0 && plan.status != 1 && plan.status != 130) std::abort();
  if (plan.signal_number != 0 && plan.signal_number != SIGTERM && plan.signal_number != SIGHUP) std::abort();
  // The session ends with the operator's settings: its mode is the
  // operator's, and the last settings it applied were theirs.
  const std::vector<std::string>& steps = rig.terminal.modes;
  const auto last_setting = std::find_if(steps.rbegin(), steps.rend(), [](const std::string& step) {
    return step == "ApplyRawMode" || step == "ApplyChildSettings" || step == "ApplyOperatorSettings";
  });
  if (rig.terminal.mode() != kx::platform::TerminalMode::Operator || last_setting == steps.rend() ||
      *last_setting != "ApplyOperatorSettings") {
    std::abort();
  }
  return 0;
}
