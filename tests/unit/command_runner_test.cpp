// SPDX-License-Identifier: MIT
#include "system/command_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "platform/environment_entries.hpp"
#include "platform/failure.hpp"
#include "support/cursor_report.hpp"
#include "support/fake_host.hpp"

namespace kx::system {
namespace {

int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Runner : ::testing::Test {
  Runner() { rig.environment.entries = {"COMSPEC=/opt/dos/COMMAND.COM"}; }
  // Built on first use, so a test can change the environment first.
  Services& s() {
    if (!rig.services) {
      rig.Services().console.TakeOver({80, 25}, std::pair{1, 1});
      rig.terminal.Start();  // runs come after the start, in raw mode
      rig.terminal.modes.clear();
    }
    return rig.Services();
  }
  std::uint16_t FailureOf(std::string_view command) {
    try {
      s().runner.Run(command);
    } catch (const platform::Failure& f) {
      return platform::NumberOf(f.code());
    }
    return 0;
  }
  test::Rig rig;
};

TEST_F(Runner, ComspecGetsSlashCAndTheTextByteForByte) {
  s().runner.Run("WCRENUM.EXE -A");
  s().runner.Run("");
  ASSERT_EQ(rig.launcher.runs.size(), 2u);
  EXPECT_EQ(rig.launcher.runs[0].program, "/opt/dos/COMMAND.COM");
  EXPECT_EQ(rig.launcher.runs[0].args, (std::vector<std::string>{"/C", "WCRENUM.EXE -A"}));
  EXPECT_TRUE(rig.launcher.runs[1].args.empty());
}

// COMSPEC's interpreter whose directory is gone: the directory is named,
// and the run is no failure of the program.
TEST_F(Runner, AComspecLaunchWhoseDirectoryCannotBeEnteredSaysSo) {
  rig.launcher.on_run = [](const platform::LaunchRequest&) {
    platform::LaunchResult r;
    r.outcome = platform::LaunchResult::Outcome::DirectoryNotEntered;
    r.error_number = ENOENT;
    return r;
  };
  EXPECT_EQ(FailureOf("WCFILE.EXE"), 0);
  EXPECT_EQ(Count(rig.launcher.child_output, "C:\\ cannot be entered: No such file or directory\r\n"), 1)
      << rig.launcher.child_output;
}

TEST_F(Runner, OnlyTheFirstExactComspecEntryCounts) {
  rig.environment.entries = {"comspec=/lower", "COMSPEC=/first", "COMSPEC=/second"};
  s().runner.Run("X");
  ASSERT_EQ(rig.launcher.runs.size(), 1u);
  EXPECT_EQ(rig.launcher.runs[0].program, "/first");
}

TEST_F(Runner, TheLengthLimitIs124Characters) {
  EXPECT_EQ(FailureOf(std::string(124, 'a')), 0);
  EXPECT_EQ(rig.launcher.runs.size(), 1u);
  rig.terminal.modes.clear();
  EXPECT_EQ(FailureOf(std::string(125, 'a')), 5);
  EXPECT_EQ(rig.launcher.runs.size(), 1u);  // nothing started
  EXPECT_TRUE(rig.terminal.modes.empty());  // nothing handed over
}

TEST_F(Runner, StartFailuresAreRaisedAfterTheTakeBack) {
  struct Case {
    platform::LaunchResult::Outcome outcome;
    std::uint16_t code;
  };
  for (const Case& c :
       {Case{platform::LaunchResult::Outcome::NotFound, 5}, Case{platform::LaunchResult::Outcome::Refused, 5},
        Case{platform::LaunchResult::Outcome::NoMemory, 7}}) {
    rig.launcher.on_run = [&](const platform::LaunchRequest&) { return platform::LaunchResult{c.outcome, 0}; };
    rig.terminal.modes.clear();
    EXPECT_EQ(FailureOf("X"), c.code);
    EXPECT_EQ(rig.terminal.modes,
              (std::vector<std::string>{"PaintLastFrame", "AwaitCursorAnswers", "GiveBackReadAhead", "TakeWaitingKeys",
                                        "ApplyOperatorSettings", "GiveForegroundToChild", "TypeAheadIntoChild",
                                        "TakeForeground", "WakeLeftoverReaders", "AdoptChildSettingsIfLineMode",
                                        "ApplyRawMode", "AskCursorPosition", "TakeBackTypeAhead", "SendReset",
                                        "ForgetScreen"}));
  }
}

TEST_F(Runner, HandOverAndTakeBack) {
  s().console.SetPosition(4, 9);
  rig.terminal.written.clear();
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    // The child starts with the cursor shown at the print position, normal
    // shape, and the terminal's own colours.
    EXPECT_NE(rig.terminal.written.find("\x1b[4;9H"), std::string::npos);
    EXPECT_NE(rig.terminal.written.find("\x1b[4 q"), std::string::npos);
    EXPECT_EQ(rig.terminal.written.substr(rig.terminal.written.size() - 4), "\x1b[0m");
    EXPECT_NE(std::find(rig.terminal.modes.begin(), rig.terminal.modes.end(), "ApplyOperatorSettings"),
              rig.terminal.modes.end());
    rig.terminal.cursor = {10, 5};
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_EQ(s().console.row(), 10);
  EXPECT_EQ(s().console.col(), 5);
  EXPECT_EQ(rig.terminal.modes.back(), "ForgetScreen");
}

// What is typed once the child's group holds the terminal is the child's:
// the program reads none of it before the take-back. From the background
// a read of the terminal fails with EIO (the program's group is orphaned
// when it leads its session), which would be taken for a hang-up, or stops
// the program on SIGTTIN under a job-control shell.
TEST_F(Runner, KeysTypedOnceTheChildHoldsTheTerminalAreLeftForIt) {
  s();
  rig.terminal.control.on_step = [&](platform::TerminalStep step) {
    if (step == platform::TerminalStep::GiveForegroundToChild) rig.Type("dir\r");
  };
  bool left_for_the_child = false;
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    left_for_the_child = !rig.keys.empty();
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_TRUE(left_for_the_child) << "read by the program while the child held the terminal";
}

// An end signal that comes while the cursor report is awaited waits for
// it: no answer is left in the terminal's input for the operator's shell.
TEST_F(Runner, AnEndSignalDuringTheCursorQueryIsActedOnAfterTheAnswer) {
  s();
  rig.terminal.answers_queries = false;
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    rig.keys.Event(platform::InputEvent::Kind::Terminate, SIGTERM);
    rig.keys.Bytes("\x1b[10;5R");
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_TRUE(rig.keys.empty());  // the answer was read
  EXPECT_EQ(s().console.row(), 10);
  EXPECT_EQ(s().console.col(), 5);
  try {
    (void)s().keyboard.KeyPoll();
    ADD_FAILURE() << "the end signal was lost";
  } catch (const platform::SignalEnd& end) {
    EXPECT_EQ(end.signal_number, SIGTERM);
  }
}

TEST_F(Runner, AChildThatLeavesTheCursorOnRow25ScrollsTheWindow) {
  s().console.ClearScreen();
  s().console.PrintItem("top", console::AfterItem::LineEnd);
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    rig.terminal.cursor = {25, 30};
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_EQ(s().console.row(), 24);
  EXPECT_EQ(s().console.col(), 1);
  EXPECT_EQ(s().console.screen().grid().at(1, 1).glyph, ' ');  // "top" scrolled up and away
}

TEST_F(Runner, No87TextFollowsEveryRun) {
  rig.environment.entries.push_back("NO87= no coprocessor");
  s().runner.Run("A");
  s().runner.Run("B");
  EXPECT_EQ(rig.launcher.child_output, "no coprocessor\r\nno coprocessor\r\n");
}

TEST_F(Runner, AFailedLaunchIsShownUntilAKeyOnlyWhenBothStreamsAreTheTerminal) {
  struct Case {
    bool stdin_is_terminal;
    bool stdout_is_terminal;
    platform::LaunchResult result;
    std::string shown;  // "": no pause
  };
  using R = platform::LaunchResult;
  const std::string pause = "Press any key to return to the menu";
  const Case cases[] = {
      {true, true, R{R::Outcome::Ran, 3, 0}, "WCFILE.EXE ended with status 3\r\n" + pause},
      {true, true, R{R::Outcome::Ran, 139, 11}, "WCFILE.EXE ended by signal 11 (Segmentation fault)\r\n" + pause},
      {true, true, R{R::Outcome::Ran, 0, 0}, ""},
      {false, true, R{R::Outcome::Ran, 3, 0}, ""},
      {true, false, R{R::Outcome::Ran, 3, 0}, ""},
  };
  for (const Case& c : cases) {
    test::Rig fresh;
    fresh.environment.entries = {"COMSPEC=/opt/dos/COMMAND.COM"};
    fresh.host.stdin_is_terminal = c.stdin_is_terminal;
    fresh.host.stdout_is_terminal = c.stdout_is_terminal;
    fresh.launcher.on_run = [&c](const platform::LaunchRequest&) { return c.result; };
    Services& services = fresh.Services();
    services.console.TakeOver({80, 25}, std::pair{1, 1});
    (c.stdin_is_terminal ? fresh.keys : fresh.stdin_bytes).Bytes("k");
    services.runner.PauseIfFailed(services.runner.Run("WCFILE.EXE"));
    services.console.Flush();
    std::string text;
    for (int row = 1; row <= 2; ++row) {
      for (int col = 1; col <= 80; ++col)
        text += static_cast<char>(services.console.screen().grid().at(row, col).glyph);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (row == 1) text += "\r\n";
    }
    EXPECT_EQ(text, c.shown.empty() ? "\r\n" : c.shown);
    // The key typed ahead answers the pause, or is still there for the menu.
    EXPECT_EQ(services.keyboard.KeyPoll(), c.shown.empty() ? "k" : "");
  }
}

TEST(No87, Values) {
  EXPECT_EQ(platform::No87Text({"NO87=x"}), "x");
  EXPECT_EQ(platform::No87Text({"NO87=   y z"}), "y z");
  EXPECT_EQ(platform::No87Text({"NO87="}), std::nullopt);
  EXPECT_EQ(platform::No87Text({"NO87=   "}), std::nullopt);
  EXPECT_EQ(platform::No87Text({"NO871=x"}), std::nullopt);
}

// The pause's lines are rows of their own: what stood on the screen after
// them on those rows is blanked, not left beside them.
TEST_F(Runner, AFailedLaunchsLinesBlankTheRestOfTheirRows) {
  using R = platform::LaunchResult;
  rig.launcher.on_run = [](const platform::LaunchRequest&) { return R{R::Outcome::Ran, 3, 0}; };
  Services& services = s();
  services.console.PrintItem(std::string(160, 'x'), console::AfterItem::None);  // two full rows
  services.console.SetPosition(1, 1);
  rig.keys.Bytes("k");
  services.runner.PauseIfFailed(services.runner.Run("WCFILE.EXE"));
  const auto row_text = [&](int row) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(services.console.screen().grid().at(row, col).glyph);
    return text;
  };
  const std::string line = "WCFILE.EXE ended with status 3";
  const std::string pause = "Press any key to return to the menu";
  EXPECT_EQ(row_text(1), line + std::string(80 - line.size(), ' '));
  EXPECT_EQ(row_text(2), pause + std::string(80 - pause.size(), ' '));
}

// A utility ended by the signal that ends the program: the end comes at
// once, with no line and no pause for a key.
TEST_F(Runner, AFailedLaunchDuringAnEndIsNotShown) {
  using R = platform::LaunchResult;
  rig.environment.entries = {"COMSPEC=/opt/dos/COMMAND.COM"};
  rig.launcher.on_run = [](const platform::LaunchRequest&) { return R{R::Outcome::Ran, 143, SIGTERM}; };
  rig.launcher.end_signal = SIGTERM;
  Services& services = rig.Services();
  services.console.TakeOver({80, 25}, std::pair{1, 1});
  rig.keys.Bytes("k");
  const RunOutcome outcome = services.runner.Run("WCFILE.EXE");
  try {
    services.runner.PauseIfFailed(outcome);
    ADD_FAILURE() << "no end";
  } catch (const platform::SignalEnd& end) {
    EXPECT_EQ(end.signal_number, SIGTERM);
  }
  services.console.Flush();
  EXPECT_EQ(rig.terminal.written.find("Press any key"), std::string::npos);
  EXPECT_EQ(rig.terminal.written.find("ended by signal"), std::string::npos);
}

// The first wait for a key asks where the cursor is without waiting. The
// hand-over to the first child waits for that answer only while it has not
// come (up to the first question's limit): a silent terminal costs that one
// wait, and is asked nothing more; one that answers is asked again on the
// return from the child.
TEST_F(Runner, TheFirstQuestionIsSettledAtTheHandOverAndOnlyAnAnsweringTerminalIsAskedAgain) {
  struct Case {
    bool answers;
    std::pair<int, int> cursor_after;  // where the menu goes on printing
  };
  for (const Case& c : {Case{true, {10, 5}}, Case{false, {1, 5}}}) {  // silent: where it last printed
    test::Rig case_rig;  // one per case: the fixture's would keep the first case's answer
    case_rig.environment.entries = rig.environment.entries;
    case_rig.terminal.answers_queries = c.answers;
    case_rig.terminal.cursor = {10, 5};
    case_rig.Type("k");
    std::vector<int> waits_at_the_hand_over;
    std::vector<int> waits_at_the_return;
    const auto waits = [&case_rig] {
      std::vector<int> positive;
      for (const int timeout : case_rig.keys.timeouts) {
        if (timeout > 0) positive.push_back(timeout);
      }
      case_rig.keys.timeouts.clear();
      return positive;
    };
    case_rig.launcher.on_run = [&](const platform::LaunchRequest&) {
      waits_at_the_hand_over = waits();
      // Settled before the child runs: answered, or given up on (the count outlives the wait).
      EXPECT_EQ(case_rig.terminal.questions.outstanding(), c.answers ? 0u : 1u) << c.answers;
      EXPECT_EQ(case_rig.terminal.questions.Silent(), !c.answers) << c.answers;
      return platform::LaunchResult{};
    };
    case_rig.Run([&](Services& s) {
      s.console.ClearScreen();
      s.console.PrintItem("menu", console::AfterItem::None);
      s.keyboard.KeyWait();  // the first paint, and the question with it
      EXPECT_EQ(Count(case_rig.terminal.written, test::kCursorQuery), 1) << c.answers;
      case_rig.keys.timeouts.clear();
      s.runner.Run("WCFILE");
      waits_at_the_return = waits();
      EXPECT_EQ(std::pair(s.console.row(), s.console.col()), c.cursor_after) << c.answers;
    });
    if (c.answers) {
      EXPECT_TRUE(waits_at_the_hand_over.empty()) << "the answer had come with the key";
      EXPECT_EQ(waits_at_the_return.size(), 1u);
    } else {
      ASSERT_EQ(waits_at_the_hand_over.size(), 1u);
      EXPECT_LE(waits_at_the_hand_over[0], platform::CursorQuestions::kFirstWaitMs);
      EXPECT_TRUE(waits_at_the_return.empty()) << "a silent terminal costs no second wait";
    }
    EXPECT_EQ(Count(case_rig.terminal.written, test::kCursorQuery), c.answers ? 2 : 1) << c.answers;
  }
}

// A report-shaped key (Shift+F3 is CSI 1;2R) typed while no question is
// outstanding is the key; while one is, it is the answer, and the key
// typed after it is a key again.
TEST_F(Runner, ASequenceShapedLikeAReportIsOneOnlyWhileAQuestionIsOutstanding) {
  const std::string shift_f3 = test::CursorReport(1, 2);
  s();
  rig.Type(shift_f3);
  EXPECT_EQ(s().keyboard.KeyPoll(), std::string("\0V", 2)) << "no question asked: Shift+F3";
  rig.terminal.answers_queries = false;
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    rig.keys.Bytes(shift_f3 + shift_f3);  // the answer, then the key
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_EQ(std::pair(s().console.row(), s().console.col()), std::pair(1, 2)) << "the first is the answer";
  EXPECT_EQ(s().keyboard.KeyPoll(), std::string("\0V", 2)) << "the second, Shift+F3";
  EXPECT_EQ(rig.terminal.questions.outstanding(), 0u);
}

// The hand-over waits for the answer to the question asked with the first
// paint: keys typed before it stay the operator's, in their order, and the
// answer, read before the child starts, is no key and none of the child's.
TEST_F(Runner, TheHandOverReadsAnOutstandingAnswerAndKeepsTheKeysAroundIt) {
  rig.terminal.answers_queries = false;
  rig.Type("k");
  s().keyboard.KeyWait();  // the first paint, and the question with it
  ASSERT_EQ(rig.terminal.questions.outstanding(), 1u);
  rig.Type("ab");
  rig.Type(test::CursorReport(1, 2));  // late, and shaped like Shift+F3
  rig.Type("c");
  std::size_t outstanding_at_the_child = 99;
  rig.launcher.on_run = [&](const platform::LaunchRequest&) {
    outstanding_at_the_child = rig.terminal.questions.outstanding();
    return platform::LaunchResult{};
  };
  s().runner.Run("UTIL");
  EXPECT_EQ(outstanding_at_the_child, 0u);
  std::string keys;
  for (std::string key; !(key = s().keyboard.KeyPoll()).empty();) keys += key;
  EXPECT_EQ(keys, "abc");
}

// The menu after a shell drop clears the screen and places everything: the
// way back asks the terminal nothing, and the next return asks as before.
TEST_F(Runner, AReturnToAScreenThatClearsAsksNothing) {
  s();
  rig.terminal.cursor = {7, 3};
  rig.terminal.written.clear();
  s().runner.Run("COMMAND.COM", NextScreen::Clears);
  EXPECT_EQ(Count(rig.terminal.written, test::kCursorQuery), 0);
  EXPECT_NE(std::find(rig.terminal.modes.begin(), rig.terminal.modes.end(), "ForgetScreen"), rig.terminal.modes.end());
  s().runner.Run("UTIL");
  EXPECT_EQ(Count(rig.terminal.written, test::kCursorQuery), 1);
  EXPECT_EQ(std::pair(s().console.row(), s().console.col()), std::pair(7, 3));
}

// The runs of a launch: the menu after a launch that went well clears the
// screen, so where a child left the cursor is asked only once the launch
// has failed (the failure pause goes on from there).
TEST_F(Runner, ALaunchsRunsAskWhereTheCursorIsOnlyOnceTheLaunchHasFailed) {
  using Outcome = platform::LaunchResult::Outcome;
  struct Step {
    Outcome outcome;
    int exit_status;
  };
  struct Case {
    const char* name;
    std::vector<Step> runs;
    int questions;
  };
  const Case cases[] = {
      {"every run went well", {{Outcome::Ran, 0}, {Outcome::Ran, 0}}, 0},
      {"the last run failed", {{Outcome::Ran, 0}, {Outcome::Ran, 3}}, 1},
      {"a run failed, then one went well", {{Outcome::Ran, 3}, {Outcome::Ran, 0}}, 2},
      {"a directory not entered, said by the program", {{Outcome::DirectoryNotEntered, 0}, {Outcome::Ran, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Rig case_rig;
    case_rig.environment.entries = rig.environment.entries;
    case_rig.Services().console.TakeOver({80, 25}, std::pair{1, 1});
    case_rig.terminal.Start();
    std::size_t next = 0;
    case_rig.launcher.on_run = [&](const platform::LaunchRequest&) {
      platform::LaunchResult r;
      r.outcome = c.runs[next].outcome;
      r.exit_status = c.runs[next].exit_status;
      ++next;
      return r;
    };
    RunOutcome launch;
    for (std::size_t i = 0; i < c.runs.size(); ++i) case_rig.Services().runner.RunInLaunch("UTIL", launch);
    EXPECT_EQ(Count(case_rig.terminal.written, test::kCursorQuery), c.questions);
  }
}

}  // namespace
}  // namespace kx::system
