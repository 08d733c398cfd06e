// SPDX-License-Identifier: MIT
#include "platform/terminal_session.hpp"

#include "platform/host.hpp"

namespace kx::platform {

namespace {

class NoTerminal : public TerminalControl {
 public:
  void EnterMode(TerminalMode) override {}
  bool BeforeStep(TerminalStep) override { return true; }
  std::optional<TerminalEvent> Do(TerminalStep) override { return std::nullopt; }
  void DieBy(int) override {}
};

}  // namespace

TerminalControl& NoTerminalControl() {
  static NoTerminal control;
  return control;
}

void TerminalSession::End(int signal_number) {
  end_signal_ = signal_number;
  Fire(signal_number != 0 ? TerminalEvent::EndBySignal : TerminalEvent::End);
}

void TerminalSession::Fire(TerminalEvent event) {
  waiting_.push_back(event);
  if (in_transition_) return;
  // A step that throws (the terminal hung up, an end asked for) ends the
  // transition there; what waited for it goes with it.
  struct Transition {
    TerminalSession& session;
    explicit Transition(TerminalSession& s) : session(s) { session.in_transition_ = true; }
    ~Transition() {
      session.in_transition_ = false;
      session.waiting_.clear();
    }
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;
  };
  const Transition transition(*this);
  while (!waiting_.empty()) {
    const TerminalEvent next = waiting_.front();
    waiting_.pop_front();
    const TerminalTransition row = NextTerminalMode(mode_, next);
    if (!row.known) continue;
    mode_ = row.next;
    control_.EnterMode(mode_);
    for (const TerminalStep step : row.steps) {
      if (!control_.BeforeStep(step)) continue;
      if (IsConsoleStep(step)) {
        if (console_) DoConsoleStep(*console_, step);
      } else if (step == TerminalStep::DieBySignal) {
        control_.DieBy(end_signal_);
      } else if (const std::optional<TerminalEvent> follows = control_.Do(step)) {
        waiting_.push_back(*follows);
      }
    }
  }
}

}  // namespace kx::platform
