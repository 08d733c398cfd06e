// SPDX-License-Identifier: MIT
#include "platform/terminal_modes.hpp"

#include <array>
#include <iterator>

#include "platform/host.hpp"

namespace kx::platform {

namespace {

using M = TerminalMode;
using E = TerminalEvent;
using S = TerminalStep;

// The step lists. Three rules hold in every one of them: the foreground is
// taken back before any terminal setting (a setting made from a background
// group stops the program on SIGTTOU); where the child left the cursor is
// asked before the reset, which moves it; and before the terminal goes to
// anyone else (a child, the operator's shell) an outstanding cursor
// question is answered, so its answer is never typed into a child or left
// for the shell.
constexpr S kStart[] = {S::SaveOperatorSettings, S::ApplyRawMode};
// What the terminal holds is read before the line mode would turn its CRs
// into LFs, and before keys typed in for the child could pass it.
constexpr S kHandOver[] = {S::PaintLastFrame, S::AwaitCursorAnswers, S::GiveBackReadAhead, S::TakeWaitingKeys,
                           S::ApplyOperatorSettings};
// Only now are interrupts ignored and the child's group in the foreground
// (it took the terminal itself before its first instruction; this makes
// sure of it): a Ctrl+C among the keys typed ahead is the child's interrupt.
constexpr S kChildStarted[] = {S::GiveForegroundToChild, S::TypeAheadIntoChild};
// The job's group holds the terminal until its leader is seen to end;
// then at once the program's group does, so that nothing the job left
// running reads the keys typed next. A read such a leftover began while
// it was in the foreground would go on waiting for keys: SIGTTIN makes
// it look again, and in its group, orphaned now, the read fails.
constexpr S kChildEnded[] = {S::TakeForeground, S::WakeLeftoverReaders};
constexpr S kChildStopped[] = {S::SaveChildSettings, S::TakeForeground, S::ApplyOperatorSettings, S::Stop};
// With no job-control shell above the program nobody would continue a
// stopped job: the program does at once, as a shell's fg does: the job's
// own group gets the terminal first, so that a job that had given it to a
// group of its own can give it again (from the background that call would
// stop the job on SIGTTOU, and the stop and the continue would go round).
constexpr S kChildStoppedOrphaned[] = {S::TakeForeground, S::GiveForegroundToChild, S::ContinueChildGroup};
constexpr S kContinueChildGroup[] = {S::ContinueChildGroup};
constexpr S kChildContinued[] = {S::ApplyChildSettings, S::GiveForegroundToChild, S::ContinueChildGroup};
constexpr S kChildExited[] = {S::TakeForeground, S::WakeLeftoverReaders, S::AdoptChildSettingsIfLineMode,
                              S::ApplyRawMode,   S::AskCursorPosition,   S::TakeBackTypeAhead,
                              S::SendReset,      S::ForgetScreen};
constexpr S kChildKilled[] = {S::TakeForeground,    S::WakeLeftoverReaders, S::ApplyRawMode, S::AskCursorPosition,
                              S::TakeBackTypeAhead, S::SendReset,           S::ForgetScreen};
constexpr S kSuspend[] = {S::AwaitCursorAnswers, S::SendReset, S::PaintLastFrame, S::ApplyOperatorSettings, S::Stop};
constexpr S kContinuedAtMenu[] = {S::ApplyRawMode, S::Repaint};
constexpr S kStopAgain[] = {S::Stop};
// The end: the reset (the session sends it only when a child ran since the
// last one), then the last frame puts the cursor where the program leaves
// it, the terminal gets its own colours and cursor, redirected input read
// ahead goes back, and the operator's settings last. An end signal dies by
// that signal after all of it. Keys typed for a utility, or for the menu,
// are no commands for the operator's shell: an end by a signal discards
// them. From a child's mode the end takes the terminal back itself, with
// no stop in raw mode on the way.
constexpr S kEnd[] = {S::AwaitCursorAnswers, S::SendReset,         S::PaintLastFrame,
                      S::HandBack,           S::GiveBackReadAhead, S::ApplyOperatorSettings};
constexpr S kEndBySignal[] = {S::AwaitCursorAnswers,    S::DiscardInput, S::SendReset,
                              S::PaintLastFrame,        S::HandBack,     S::GiveBackReadAhead,
                              S::ApplyOperatorSettings, S::DieBySignal};
constexpr S kEndBySignalFromChild[] = {S::TakeForeground,        S::DiscardInput, S::SendReset,
                                       S::PaintLastFrame,        S::HandBack,     S::GiveBackReadAhead,
                                       S::ApplyOperatorSettings, S::DieBySignal};
constexpr S kEndFromChild[] = {S::TakeForeground, S::SendReset,         S::PaintLastFrame,
                               S::HandBack,       S::GiveBackReadAhead, S::ApplyOperatorSettings};
// In the operator's mode (after kill %1 on the stopped program) the
// terminal is not touched again.
constexpr S kEndInOperatorMode[] = {S::GiveBackReadAhead};
constexpr S kEndBySignalInOperatorMode[] = {S::GiveBackReadAhead, S::DieBySignal};
constexpr S kCrash[] = {S::SendReset, S::ApplyOperatorSettings, S::DieBySignal};
// The child (sent SIGHUP first) may have left any mode set and holds the
// foreground: the terminal is taken back, then put as the operator had it.
constexpr S kCrashFromChild[] = {S::TakeForeground, S::SendReset, S::ApplyOperatorSettings, S::DieBySignal};
constexpr S kDie[] = {S::DieBySignal};
// A crash signal sent while stopped is acted on at the continue: the
// terminal is then the program's again, in the operator's settings or the
// shell's; a stopped job's may have any mode set.
constexpr S kCrashStoppedAtMenu[] = {S::SendReset, S::ApplyOperatorSettings, S::DieBySignal};

struct Row {
  M mode;
  E event;
  M next;
  std::span<const S> steps;
};

// A mode and event missing here mean nothing in that mode.
constexpr Row kTable[] = {
    {M::Operator, E::Start, M::Raw, kStart},
    {M::Operator, E::End, M::Operator, kEndInOperatorMode},
    {M::Operator, E::EndBySignal, M::Operator, kEndBySignalInOperatorMode},
    {M::Operator, E::ChildExited, M::Operator, {}},
    {M::Operator, E::ChildKilled, M::Operator, {}},
    {M::Operator, E::Crash, M::Operator, kDie},

    {M::Raw, E::HandOver, M::Child, kHandOver},
    {M::Raw, E::SuspendAsked, M::StoppedAtMenu, kSuspend},
    // A SIGCONT that followed no suspend of the program's own (SIGSTOP from
    // outside, then fg): the operator's shell may have put its settings back.
    {M::Raw, E::Continued, M::Raw, kContinuedAtMenu},
    {M::Raw, E::ContinuedInBackground, M::StoppedAtMenu, kStopAgain},
    {M::Raw, E::ContinuedToEnd, M::Operator, {}},
    {M::Raw, E::End, M::Operator, kEnd},
    {M::Raw, E::EndBySignal, M::Operator, kEndBySignal},
    {M::Raw, E::Crash, M::Operator, kCrash},

    {M::Child, E::ChildStarted, M::Child, kChildStarted},
    {M::Child, E::ChildStopped, M::StoppedWithChild, kChildStopped},
    {M::Child, E::ChildStoppedOrphaned, M::Child, kChildStoppedOrphaned},
    {M::Child, E::ChildEnded, M::Child, kChildEnded},
    {M::Child, E::ChildExited, M::Raw, kChildExited},
    {M::Child, E::ChildKilled, M::Raw, kChildKilled},
    {M::Child, E::ContinuedToEnd, M::Operator, {}},
    {M::Child, E::End, M::Operator, kEndFromChild},
    {M::Child, E::EndBySignal, M::Operator, kEndBySignalFromChild},
    {M::Child, E::Crash, M::Operator, kCrashFromChild},

    {M::StoppedAtMenu, E::Continued, M::Raw, kContinuedAtMenu},
    {M::StoppedAtMenu, E::ContinuedInBackground, M::StoppedAtMenu, kStopAgain},
    // kill %1 (SIGTERM, SIGCONT) on the stopped job: the terminal is the
    // operator's shell's, and is not touched again.
    {M::StoppedAtMenu, E::ContinuedToEnd, M::Operator, {}},
    {M::StoppedAtMenu, E::Crash, M::Operator, kCrashStoppedAtMenu},

    {M::StoppedWithChild, E::Continued, M::Child, kChildContinued},
    {M::StoppedWithChild, E::ContinuedInBackground, M::StoppedWithChild, kStopAgain},
    // The child must run to take its end signal.
    {M::StoppedWithChild, E::ContinuedToEnd, M::Operator, kContinueChildGroup},
    {M::StoppedWithChild, E::Crash, M::Operator, kCrashFromChild},
};

// One row per mode, event and step, each in the order of its enumerator
// (checked below): its name and, for a step, its facts.
struct ModeRow {
  M mode;
  std::string_view name;
};
constexpr ModeRow kModes[] = {
    {M::Operator, "Operator"},
    {M::Raw, "Raw"},
    {M::Child, "Child"},
    {M::StoppedAtMenu, "StoppedAtMenu"},
    {M::StoppedWithChild, "StoppedWithChild"},
};

struct EventRow {
  E event;
  std::string_view name;
};
constexpr EventRow kEvents[] = {
    {E::Start, "Start"},
    {E::HandOver, "HandOver"},
    {E::ChildStarted, "ChildStarted"},
    {E::ChildStopped, "ChildStopped"},
    {E::ChildStoppedOrphaned, "ChildStoppedOrphaned"},
    {E::ChildEnded, "ChildEnded"},
    {E::ChildExited, "ChildExited"},
    {E::ChildKilled, "ChildKilled"},
    {E::SuspendAsked, "SuspendAsked"},
    {E::Continued, "Continued"},
    {E::ContinuedInBackground, "ContinuedInBackground"},
    {E::ContinuedToEnd, "ContinuedToEnd"},
    {E::End, "End"},
    {E::EndBySignal, "EndBySignal"},
    {E::Crash, "Crash"},
};

// Whether a step sets or reads the terminal, or types into it: such a step
// is never done while the operator's shell has the terminal.
constexpr bool kTouches = true;
constexpr bool kLeavesAlone = false;

struct StepRow {
  S step;
  std::string_view name;
  bool touches_terminal;
  void (ConsoleSteps::*console)();  // the console's own step; null: the terminal's
};
constexpr StepRow kSteps[] = {
    {S::SaveOperatorSettings, "SaveOperatorSettings", kLeavesAlone, nullptr},
    {S::ApplyRawMode, "ApplyRawMode", kTouches, nullptr},
    {S::ApplyOperatorSettings, "ApplyOperatorSettings", kTouches, nullptr},
    {S::AdoptChildSettingsIfLineMode, "AdoptChildSettingsIfLineMode", kTouches, nullptr},
    {S::SaveChildSettings, "SaveChildSettings", kLeavesAlone, nullptr},
    {S::ApplyChildSettings, "ApplyChildSettings", kTouches, nullptr},
    {S::TakeForeground, "TakeForeground", kLeavesAlone, nullptr},
    {S::GiveForegroundToChild, "GiveForegroundToChild", kTouches, nullptr},
    {S::ContinueChildGroup, "ContinueChildGroup", kLeavesAlone, nullptr},
    {S::WakeLeftoverReaders, "WakeLeftoverReaders", kLeavesAlone, nullptr},
    {S::SendReset, "SendReset", kTouches, &ConsoleSteps::SendReset},
    {S::PaintLastFrame, "PaintLastFrame", kTouches, &ConsoleSteps::PaintLastFrame},
    {S::HandBack, "HandBack", kTouches, &ConsoleSteps::HandBack},
    {S::GiveBackReadAhead, "GiveBackReadAhead", kLeavesAlone, &ConsoleSteps::GiveBackReadAhead},
    {S::TakeWaitingKeys, "TakeWaitingKeys", kTouches, &ConsoleSteps::TakeWaitingKeys},
    {S::TypeAheadIntoChild, "TypeAheadIntoChild", kTouches, &ConsoleSteps::TypeAheadIntoChild},
    {S::TakeBackTypeAhead, "TakeBackTypeAhead", kTouches, &ConsoleSteps::TakeBackTypeAhead},
    {S::AskCursorPosition, "AskCursorPosition", kTouches, &ConsoleSteps::AskCursorPosition},
    {S::AwaitCursorAnswers, "AwaitCursorAnswers", kTouches, &ConsoleSteps::AwaitCursorAnswers},
    {S::ForgetScreen, "ForgetScreen", kLeavesAlone, &ConsoleSteps::ForgetScreen},
    {S::Repaint, "Repaint", kTouches, &ConsoleSteps::Repaint},
    {S::DiscardInput, "DiscardInput", kTouches, nullptr},
    {S::Stop, "Stop", kLeavesAlone, nullptr},
    {S::DieBySignal, "DieBySignal", kLeavesAlone, nullptr},
};

// Each table holds one row for every enumerator, at the enumerator's own
// place, so that a look-up by position finds the enumerator's row.
template <typename Rows, typename Key, typename Kind>
constexpr bool RowsInOrder(const Rows& rows, Key key, Kind last) {
  std::size_t index = 0;
  for (const auto& row : rows) {
    if (static_cast<std::size_t>(row.*key) != index) return false;
    ++index;
  }
  return index == static_cast<std::size_t>(last) + 1;
}
static_assert(RowsInOrder(kModes, &ModeRow::mode, kLastTerminalMode), "one mode row per mode, in order");
static_assert(RowsInOrder(kEvents, &EventRow::event, kLastTerminalEvent), "one event row per event, in order");
static_assert(RowsInOrder(kSteps, &StepRow::step, kLastTerminalStep), "one step row per step, in order");

const StepRow& RowOf(TerminalStep step) { return kSteps[static_cast<std::size_t>(step)]; }

}  // namespace

bool TouchesTerminal(TerminalStep step) { return RowOf(step).touches_terminal; }

bool IsConsoleStep(TerminalStep step) { return RowOf(step).console != nullptr; }

bool DoConsoleStep(ConsoleSteps& console, TerminalStep step) {
  const auto carry_out = RowOf(step).console;
  if (carry_out == nullptr) return false;
  (console.*carry_out)();
  return true;
}

TerminalTransition NextTerminalMode(TerminalMode mode, TerminalEvent event) {
  for (const Row& row : kTable) {
    if (row.mode == mode && row.event == event) return TerminalTransition{row.next, row.steps, true};
  }
  return TerminalTransition{mode, {}, false};
}

std::string_view ModeName(TerminalMode mode) { return kModes[static_cast<std::size_t>(mode)].name; }
std::string_view EventName(TerminalEvent event) { return kEvents[static_cast<std::size_t>(event)].name; }
std::string_view StepName(TerminalStep step) { return RowOf(step).name; }

}  // namespace kx::platform
