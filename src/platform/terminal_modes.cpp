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
constexpr S kStart[] = {S::SaveOperators, S::ApplyRaw};
// What the terminal holds is read before the line mode would turn its CRs
// into LFs, and before keys typed in for the child could pass it.
constexpr S kHandOver[] = {S::PaintLastFrame, S::AwaitCursorAnswers, S::GiveBackReadAhead, S::TakeWaitingKeys,
                           S::ApplyOperators};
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
constexpr S kChildStopped[] = {S::SaveChilds, S::TakeForeground, S::ApplyOperators, S::Stop};
constexpr S kChildStoppedOrphaned[] = {S::ContinueChildGroup};
constexpr S kChildContinued[] = {S::ApplyChilds, S::GiveForegroundToChild, S::ContinueChildGroup};
constexpr S kChildExited[] = {S::TakeForeground, S::WakeLeftoverReaders, S::AdoptChildsIfLineMode,
                              S::ApplyRaw,       S::AskCursorPosition,   S::TakeBackTypeAhead,
                              S::SendReset,      S::ForgetScreen};
constexpr S kChildKilled[] = {S::TakeForeground,    S::WakeLeftoverReaders, S::ApplyRaw,    S::AskCursorPosition,
                              S::TakeBackTypeAhead, S::SendReset,           S::ForgetScreen};
constexpr S kSuspend[] = {S::AwaitCursorAnswers, S::SendReset, S::PaintLastFrame, S::ApplyOperators, S::Stop};
constexpr S kContinuedAtMenu[] = {S::ApplyRaw, S::Repaint};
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
                      S::HandBack,           S::GiveBackReadAhead, S::ApplyOperators};
constexpr S kEndBySignal[] = {S::AwaitCursorAnswers, S::DiscardInput,      S::SendReset,      S::PaintLastFrame,
                              S::HandBack,           S::GiveBackReadAhead, S::ApplyOperators, S::DieBySignal};
constexpr S kEndBySignalFromChild[] = {S::TakeForeground, S::DiscardInput,      S::SendReset,      S::PaintLastFrame,
                                       S::HandBack,       S::GiveBackReadAhead, S::ApplyOperators, S::DieBySignal};
constexpr S kEndFromChild[] = {S::TakeForeground, S::SendReset,         S::PaintLastFrame,
                               S::HandBack,       S::GiveBackReadAhead, S::ApplyOperators};
// In the operator's mode (after kill %1 on the stopped program) the
// terminal is not touched again.
constexpr S kEndInOperatorMode[] = {S::GiveBackReadAhead};
constexpr S kEndBySignalInOperatorMode[] = {S::GiveBackReadAhead, S::DieBySignal};
constexpr S kCrash[] = {S::SendReset, S::ApplyOperators, S::DieBySignal};
// The child (sent SIGHUP first) may have left any mode set and holds the
// foreground: the terminal is taken back, then put as the operator had it.
constexpr S kCrashFromChild[] = {S::TakeForeground, S::SendReset, S::ApplyOperators, S::DieBySignal};
constexpr S kDie[] = {S::DieBySignal};
// A crash signal sent while stopped is acted on at the continue: the
// terminal is then the program's again, in the operator's settings or the
// shell's; a stopped job's may have any mode set.
constexpr S kCrashStoppedAtMenu[] = {S::SendReset, S::ApplyOperators, S::DieBySignal};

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
    {M::StoppedWithChild, E::ContinuedToEnd, M::Operator, kChildStoppedOrphaned},
    {M::StoppedWithChild, E::Crash, M::Operator, kCrashFromChild},
};

constexpr std::array<std::string_view, 5> kModeNames = {"Operator", "Raw", "Child", "StoppedAtMenu",
                                                        "StoppedWithChild"};
constexpr std::array<std::string_view, 15> kEventNames = {
    "Start",       "HandOver",    "ChildStarted", "ChildStopped", "ChildStoppedOrphaned",  "ChildEnded",
    "ChildExited", "ChildKilled", "SuspendAsked", "Continued",    "ContinuedInBackground", "ContinuedToEnd",
    "End",         "EndBySignal", "Crash"};
constexpr std::array<std::string_view, 24> kStepNames = {"SaveOperators",
                                                         "ApplyRaw",
                                                         "ApplyOperators",
                                                         "AdoptChildsIfLineMode",
                                                         "SaveChilds",
                                                         "ApplyChilds",
                                                         "TakeForeground",
                                                         "GiveForegroundToChild",
                                                         "ContinueChildGroup",
                                                         "WakeLeftoverReaders",
                                                         "SendReset",
                                                         "PaintLastFrame",
                                                         "HandBack",
                                                         "GiveBackReadAhead",
                                                         "TakeWaitingKeys",
                                                         "TypeAheadIntoChild",
                                                         "TakeBackTypeAhead",
                                                         "AskCursorPosition",
                                                         "AwaitCursorAnswers",
                                                         "ForgetScreen",
                                                         "Repaint",
                                                         "DiscardInput",
                                                         "Stop",
                                                         "DieBySignal"};

struct ConsoleStepRow {
  S step;
  void (ConsoleSteps::*carry_out)();
};
constexpr ConsoleStepRow kConsoleSteps[] = {
    {S::PaintLastFrame, &ConsoleSteps::PaintLastFrame},
    {S::HandBack, &ConsoleSteps::HandBack},
    {S::GiveBackReadAhead, &ConsoleSteps::GiveBackReadAhead},
    {S::TakeWaitingKeys, &ConsoleSteps::TakeWaitingKeys},
    {S::TypeAheadIntoChild, &ConsoleSteps::TypeAheadIntoChild},
    {S::TakeBackTypeAhead, &ConsoleSteps::TakeBackTypeAhead},
    {S::AskCursorPosition, &ConsoleSteps::AskCursorPosition},
    {S::AwaitCursorAnswers, &ConsoleSteps::AwaitCursorAnswers},
    {S::SendReset, &ConsoleSteps::SendReset},
    {S::ForgetScreen, &ConsoleSteps::ForgetScreen},
    {S::Repaint, &ConsoleSteps::Repaint},
};

}  // namespace

bool IsConsoleStep(TerminalStep step) {
  for (const ConsoleStepRow& row : kConsoleSteps) {
    if (row.step == step) return true;
  }
  return false;
}

bool DoConsoleStep(ConsoleSteps& console, TerminalStep step) {
  for (const ConsoleStepRow& row : kConsoleSteps) {
    if (row.step != step) continue;
    (console.*row.carry_out)();
    return true;
  }
  return false;
}

TerminalTransition NextTerminalMode(TerminalMode mode, TerminalEvent event) {
  for (const Row& row : kTable) {
    if (row.mode == mode && row.event == event) return TerminalTransition{row.next, row.steps, true};
  }
  return TerminalTransition{mode, {}, false};
}

std::string_view ModeName(TerminalMode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }
std::string_view EventName(TerminalEvent event) { return kEventNames[static_cast<std::size_t>(event)]; }
std::string_view StepName(TerminalStep step) { return kStepNames[static_cast<std::size_t>(step)]; }

}  // namespace kx::platform
