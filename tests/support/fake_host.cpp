// SPDX-License-Identifier: MIT
#include "support/fake_host.hpp"

#include "support/cursor_report.hpp"

namespace kx::test {

platform::InputEvent FakeInput::Next(int timeout_ms) {
  timeouts.push_back(timeout_ms);
  // A wait without limit when nothing more is scripted: the operator has
  // gone, so the input ends instead of the test hanging.
  if (events_.empty()) {
    return {timeout_ms < 0 ? platform::InputEvent::Kind::EndOfInput : platform::InputEvent::Kind::Timeout, {}, 0};
  }
  platform::InputEvent e = events_.front();
  events_.pop_front();
  if (on_take) on_take(e);
  return e;
}

void FakeTerminal::Write(std::string_view bytes) {
  written.append(bytes);
  questions.Sent(bytes);
  if (answers_queries && bytes.find(kCursorQuery) != std::string_view::npos) {
    input_.Front(CursorReport(cursor.first, cursor.second));
  }
}

// A launch follows at once: the child "starts" with the hand-over.
void FakeTerminal::HandOver() {
  Fire(platform::TerminalEvent::HandOver);
  Fire(platform::TerminalEvent::ChildStarted);
}

platform::LaunchResult RecordingLauncher::Run(const platform::LaunchRequest& request) {
  runs.push_back(request);
  if (on_run) return on_run(request);
  return {};
}

Rig::Rig() {
  host.terminal = &terminal;
  host.tty_input = &keys;
  host.stdin_input = &stdin_bytes;
  host.standard_output = &output;
  host.standard_error = &errors;
  host.launcher = &launcher;
  host.clock = &clock;
  host.environment = &environment;
}

system::Services& Rig::Services() {
  if (!services) services = std::make_unique<system::Services>(host);
  return *services;
}

system::ExitPlan Rig::Run(const std::function<void(system::Services&)>& routine) {
  return system::RunWithOrderlyEnd(host, routine);
}

}  // namespace kx::test
