// SPDX-License-Identifier: MIT
// The one walker of the mode table, over a fake of the terminal's control:
// the order it runs a row in, what it leaves out, and that a transition
// never starts inside another.
#include "platform/terminal_session.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kx::platform {
namespace {

using E = TerminalEvent;
using M = TerminalMode;
using S = TerminalStep;

// Records the modes entered and the steps reached; `on_step` may act
// during a step (fire another event, refuse it).
class FakeControl : public TerminalControl {
 public:
  void EnterMode(M mode) override { log.push_back(std::string("mode ") + std::string(ModeName(mode))); }
  bool BeforeStep(S step) override { return refused != step; }
  std::optional<E> Do(S step) override {
    log.emplace_back(StepName(step));
    if (on_step) return on_step(step);
    return std::nullopt;
  }
  void DieBy(int signal_number) override { log.push_back("DieBy " + std::to_string(signal_number)); }
  std::vector<std::string> log;
  std::optional<S> refused;
  std::function<std::optional<E>(S)> on_step;
};

// Records the console's steps in the same log.
class FakeConsole : public ConsoleSteps {
 public:
  explicit FakeConsole(std::vector<std::string>& log, std::function<void(S)> during = {})
      : log_(log), during_(std::move(during)) {}
  void PaintLastFrame() override { Note(S::PaintLastFrame); }
  void HandBack() override { Note(S::HandBack); }
  void GiveBackReadAhead() override { Note(S::GiveBackReadAhead); }
  void TakeWaitingKeys() override { Note(S::TakeWaitingKeys); }
  void TypeAheadIntoChild() override { Note(S::TypeAheadIntoChild); }
  void TakeBackTypeAhead() override { Note(S::TakeBackTypeAhead); }
  void AskCursorPosition() override { Note(S::AskCursorPosition); }
  void AwaitCursorAnswers() override { Note(S::AwaitCursorAnswers); }
  void SendReset() override { Note(S::SendReset); }
  void ForgetScreen() override { Note(S::ForgetScreen); }
  void Repaint() override { Note(S::Repaint); }

 private:
  void Note(S step) {
    log_.push_back("console " + std::string(StepName(step)));
    if (during_) during_(step);
  }
  std::vector<std::string>& log_;
  std::function<void(S)> during_;
};

TEST(TerminalSession, RunsARowInOrderTheConsolesStepsThroughTheConsole) {
  FakeControl control;
  FakeConsole console(control.log);
  TerminalSession session(control);
  session.SetConsoleSteps(&console);
  session.Fire(E::Start);
  session.Fire(E::HandOver);
  EXPECT_EQ(session.mode(), M::Child);
  EXPECT_EQ(control.log, (std::vector<std::string>{"mode Raw", "SaveOperatorSettings", "ApplyRawMode", "mode Child",
                                                   "console PaintLastFrame", "console AwaitCursorAnswers",
                                                   "console GiveBackReadAhead", "console TakeWaitingKeys",
                                                   "ApplyOperatorSettings"}));
}

TEST(TerminalSession, AnEventThatMeansNothingInTheModeChangesNothing) {
  FakeControl control;
  TerminalSession session(control);
  session.Fire(E::ChildStopped);
  EXPECT_EQ(session.mode(), M::Operator);
  EXPECT_TRUE(control.log.empty());
}

TEST(TerminalSession, AStepTheControlRefusesIsLeftOut) {
  FakeControl control;
  control.refused = S::ApplyRawMode;
  TerminalSession session(control);
  session.Fire(E::Start);
  EXPECT_EQ(control.log, (std::vector<std::string>{"mode Raw", "SaveOperatorSettings"}));
}

// The program's own stop: where it stands once continued is the next
// event, taken after the stop's row.
TEST(TerminalSession, TheEventAStepGivesFollowsItsRow) {
  FakeControl control;
  TerminalSession session(control);
  session.Fire(E::Start);
  control.log.clear();
  control.on_step = [](S step) -> std::optional<E> {
    if (step == S::Stop) return E::Continued;
    return std::nullopt;
  };
  session.Fire(E::SuspendAsked);
  EXPECT_EQ(session.mode(), M::Raw);
  EXPECT_EQ(control.log, (std::vector<std::string>{"mode StoppedAtMenu", "ApplyOperatorSettings", "Stop", "mode Raw",
                                                   "ApplyRawMode"}));
}

// A step that reads keys may take a signal and fire its event: it waits
// until the transition under way has run all its steps.
TEST(TerminalSession, ATransitionNeverStartsInsideAnother) {
  FakeControl control;
  TerminalSession* walker = nullptr;
  FakeConsole console(control.log, [&walker](S step) {
    if (step == S::AskCursorPosition) walker->Fire(E::SuspendAsked);
  });
  TerminalSession session(control);
  walker = &session;
  session.SetConsoleSteps(&console);
  session.Fire(E::Start);
  session.Fire(E::HandOver);
  control.log.clear();
  session.Fire(E::ChildExited);
  const std::vector<std::string> expected = {
      "mode Raw", "TakeForeground", "WakeLeftoverReaders", "AdoptChildSettingsIfLineMode", "ApplyRawMode",
      "console AskCursorPosition", "console TakeBackTypeAhead", "console SendReset", "console ForgetScreen",
      // Only now the suspend asked for during the question.
      "mode StoppedAtMenu", "console AwaitCursorAnswers", "console SendReset", "console PaintLastFrame",
      "ApplyOperatorSettings", "Stop"};
  EXPECT_EQ(control.log, expected);
  EXPECT_FALSE(session.InTransition());
}

// A step that throws ends its transition there; the walker takes the next
// event afresh.
TEST(TerminalSession, AStepThatThrowsEndsItsTransitionOnly) {
  FakeControl control;
  TerminalSession session(control);
  session.Fire(E::Start);
  control.on_step = [](S step) -> std::optional<E> {
    if (step == S::ApplyOperatorSettings) throw 1;
    return std::nullopt;
  };
  EXPECT_THROW(session.Fire(E::HandOver), int);
  EXPECT_FALSE(session.InTransition());
  control.on_step = nullptr;
  control.log.clear();
  session.End(SIGTERM);
  EXPECT_EQ(control.log.back(), "DieBy " + std::to_string(SIGTERM));
  EXPECT_EQ(session.mode(), M::Operator);
}

}  // namespace
}  // namespace kx::platform
