// SPDX-License-Identifier: MIT
#include "platform/terminal_modes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/signals.hpp"

namespace kx::platform {
namespace {

using M = TerminalMode;
using E = TerminalEvent;
using S = TerminalStep;

constexpr M kModes[] = {M::Operator, M::Raw, M::Child, M::StoppedAtMenu, M::StoppedWithChild};
constexpr E kEvents[] = {
    E::Start,       E::HandOver,    E::ChildStarted, E::ChildStopped, E::ChildStoppedOrphaned,  E::ChildEnded,
    E::ChildExited, E::ChildKilled, E::SuspendAsked, E::Continued,    E::ContinuedInBackground, E::ContinuedToEnd,
    E::End,         E::EndBySignal, E::Crash};

// One line per transition: "Mode Event -> Next: Step Step ...".
std::string Line(M mode, E event) {
  const TerminalTransition t = NextTerminalMode(mode, event);
  std::string line(ModeName(mode));
  line.append(" ").append(EventName(event)).append(" -> ").append(ModeName(t.next)).append(":");
  // Each step brings its own leading space, so a row without steps ends at the colon, as in "Raw
  // ContinuedToEnd -> Operator:".
  for (const S step : t.steps) line.append(" ").append(StepName(step));
  return line;
}

TEST(TerminalModes, EveryTransition) {
  const std::vector<std::string> expected = {
      "Operator Start -> Raw: SaveOperatorSettings ApplyRawMode",
      "Operator ChildExited -> Operator:",
      "Operator ChildKilled -> Operator:",
      "Operator End -> Operator: GiveBackReadAhead",
      "Operator EndBySignal -> Operator: GiveBackReadAhead DieBySignal",
      "Operator Crash -> Operator: DieBySignal",
      "Raw HandOver -> Child: PaintLastFrame AwaitCursorAnswers GiveBackReadAhead TakeWaitingKeys "
      "ApplyOperatorSettings",
      "Raw SuspendAsked -> StoppedAtMenu: AwaitCursorAnswers SendReset PaintLastFrame ApplyOperatorSettings Stop",
      "Raw Continued -> Raw: ApplyRawMode Repaint",
      "Raw ContinuedInBackground -> StoppedAtMenu: Stop",
      "Raw ContinuedToEnd -> Operator:",
      "Raw End -> Operator: AwaitCursorAnswers SendReset PaintLastFrame HandBack GiveBackReadAhead "
      "ApplyOperatorSettings",
      "Raw EndBySignal -> Operator: AwaitCursorAnswers DiscardInput SendReset PaintLastFrame HandBack "
      "GiveBackReadAhead "
      "ApplyOperatorSettings DieBySignal",
      "Raw Crash -> Operator: SendReset ApplyOperatorSettings DieBySignal",
      "Child ChildStarted -> Child: GiveForegroundToChild TypeAheadIntoChild",
      "Child ChildEnded -> Child: TakeForeground WakeLeftoverReaders",
      "Child ChildStopped -> StoppedWithChild: SaveChildSettings TakeForeground ApplyOperatorSettings Stop",
      "Child ChildStoppedOrphaned -> Child: TakeForeground GiveForegroundToChild ContinueChildGroup",
      "Child ChildExited -> Raw: TakeForeground WakeLeftoverReaders AdoptChildSettingsIfLineMode ApplyRawMode "
      "AskCursorPosition "
      "TakeBackTypeAhead "
      "SendReset ForgetScreen",
      "Child ChildKilled -> Raw: TakeForeground WakeLeftoverReaders ApplyRawMode AskCursorPosition TakeBackTypeAhead "
      "SendReset ForgetScreen",
      "Child ContinuedToEnd -> Operator:",
      "Child End -> Operator: TakeForeground SendReset PaintLastFrame HandBack GiveBackReadAhead ApplyOperatorSettings",
      "Child EndBySignal -> Operator: TakeForeground DiscardInput SendReset PaintLastFrame HandBack GiveBackReadAhead "
      "ApplyOperatorSettings DieBySignal",
      "Child Crash -> Operator: TakeForeground SendReset ApplyOperatorSettings DieBySignal",
      "StoppedAtMenu Continued -> Raw: ApplyRawMode Repaint",
      "StoppedAtMenu ContinuedInBackground -> StoppedAtMenu: Stop",
      "StoppedAtMenu ContinuedToEnd -> Operator:",
      "StoppedAtMenu Crash -> Operator: SendReset ApplyOperatorSettings DieBySignal",
      "StoppedWithChild Continued -> Child: ApplyChildSettings GiveForegroundToChild ContinueChildGroup",
      "StoppedWithChild ContinuedInBackground -> StoppedWithChild: Stop",
      "StoppedWithChild ContinuedToEnd -> Operator: ContinueChildGroup",
      "StoppedWithChild Crash -> Operator: TakeForeground SendReset ApplyOperatorSettings DieBySignal",
  };
  // Every pair the table knows, and no other.
  std::set<std::string> produced;
  for (const M mode : kModes) {
    for (const E event : kEvents) {
      const TerminalTransition t = NextTerminalMode(mode, event);
      if (t.known) {
        produced.insert(Line(mode, event));
      } else {
        EXPECT_EQ(t.next, mode) << Line(mode, event);
        EXPECT_TRUE(t.steps.empty()) << Line(mode, event);
      }
    }
  }
  EXPECT_EQ(produced, std::set<std::string>(expected.begin(), expected.end()));
}

// The rules every row keeps, whatever the table says besides.
TEST(TerminalModes, TheOrderOfTheSteps) {
  for (const M mode : kModes) {
    for (const E event : kEvents) {
      const auto steps = NextTerminalMode(mode, event).steps;
      const std::string line = Line(mode, event);
      bool set_before_foreground = false;
      bool reset_seen = false;
      bool given_to_child = false;
      for (const S step : steps) {
        // A setting made from a background group stops the program (SIGTTOU).
        if (step == S::TakeForeground) {
          EXPECT_FALSE(set_before_foreground) << line;
        }
        if (TouchesTerminal(step)) set_before_foreground = true;
        // The reset moves the cursor: its position is asked before.
        if (step == S::AskCursorPosition) {
          EXPECT_FALSE(reset_seen) << line;
        }
        if (step == S::SendReset) reset_seen = true;
        // Keys go into the terminal only once the child runs and its group
        // holds the terminal: a Ctrl+C among them is the child's.
        if (step == S::GiveForegroundToChild) given_to_child = true;
        if (step == S::TypeAheadIntoChild) {
          EXPECT_EQ(event, E::ChildStarted) << line;
          EXPECT_TRUE(given_to_child) << line;
        }
        // Nothing is discarded but at an end by a signal.
        if (step == S::DiscardInput) {
          EXPECT_EQ(event, E::EndBySignal) << line;
        }
      }
      // The program's death by the signal comes last, after everything is put back.
      const auto die = std::find(steps.begin(), steps.end(), S::DieBySignal);
      if (die != steps.end()) {
        EXPECT_EQ(die + 1, steps.end()) << line;
      }
      // The program's own stop comes last, after everything is put back.
      const auto stop = std::find(steps.begin(), steps.end(), S::Stop);
      if (stop != steps.end()) {
        EXPECT_EQ(stop + 1, steps.end()) << line;
      }
      // Before raw mode goes (to a child, or to the operator's shell) an
      // outstanding cursor question is answered, in raw mode, so that its
      // answer is neither echoed nor read by anyone else, nor discarded
      // before it came. A crash cannot wait: its handler only writes.
      const auto first = [&](S step) { return std::find(steps.begin(), steps.end(), step); };
      const auto await = first(S::AwaitCursorAnswers);
      if (mode == M::Raw && first(S::ApplyOperatorSettings) != steps.end() && event != E::Crash) {
        EXPECT_LT(await, first(S::ApplyOperatorSettings)) << line;
        EXPECT_LT(await, first(S::DiscardInput)) << line;
      }
      if (await != steps.end()) {
        EXPECT_EQ(mode, M::Raw) << line << ": only the program's raw mode reads the answer";
      }
    }
  }
}

// The same signal gets a different answer depending on the mode: SIGTERM ends the program in Raw
// but is forwarded in Child, and SIGWINCH is acted on at once in Raw but kept for later in Child.
// The table samples such pairs and does not cover every mode for each signal.
TEST(SignalRoutes, WhatEachSignalDoesInEachMode) {
  using A = SignalAction;
  struct Case {
    M mode;
    int signal_number;
    A action;
  };
  const Case cases[] = {
      {M::Raw, SIGINT, A::BreakKey},
      {M::Child, SIGINT, A::Ignore},
      {M::Raw, SIGQUIT, A::Crash},
      {M::Child, SIGQUIT, A::Ignore},
      {M::Raw, SIGTERM, A::End},
      {M::Child, SIGTERM, A::ForwardToChild},
      {M::Raw, SIGHUP, A::End},
      {M::StoppedWithChild, SIGHUP, A::ForwardToChild},
      {M::Operator, SIGTERM, A::End},
      {M::StoppedAtMenu, SIGTERM, A::End},
      {M::Raw, SIGTSTP, A::Suspend},
      {M::Child, SIGTSTP, A::Ignore},
      {M::StoppedAtMenu, SIGTSTP, A::Ignore},
      {M::Raw, SIGCONT, A::Continue},
      {M::Child, SIGCONT, A::Ignore},
      {M::Raw, SIGWINCH, A::WindowChanged},
      {M::Child, SIGWINCH, A::KeepForLater},
      {M::Child, SIGCHLD, A::ChildChanged},
      {M::Raw, SIGPIPE, A::Ignore},
      {M::Raw, SIGUSR1, A::Ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Route(c.mode, c.signal_number), c.action) << ModeName(c.mode) << " " << c.signal_number;
  }
  // The end signals are taken before anything else.
  ASSERT_GE(RoutedSignals().size(), 2u);
  // The size is asserted first because a failed ASSERT leaves the test, so these two indexes
  // cannot run past the end.
  EXPECT_EQ(RoutedSignals()[0], SIGTERM);
  EXPECT_EQ(RoutedSignals()[1], SIGHUP);
}

}  // namespace
}  // namespace kx::platform
