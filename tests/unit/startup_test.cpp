// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <regex>

#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/cursor_report.hpp"
#include "support/screen_fixture.hpp"
#include "system/error_report.hpp"
#include "system/messages.hpp"
#include "system/startup.hpp"

namespace kx::system {
namespace {

using console::AfterItem;
using test::RowText;

// The address depends on the place of the failing call, so it is matched by its form. The tests
// use regex_match, which needs the whole row to fit and so also catches stray text around it.
const std::regex kReportLine("Illegal function call in module KALDOREX at address [0-9A-F]{4}:[0-9A-F]{4}");

void PrintAndFail(Services& s) {
  s.console.ClearScreen();
  s.console.PrintItem("line", AfterItem::LineEnd);
  s.console.SetColours(32, 0);
}

TEST(ErrorReport, ScreenRowsOfARunTimeErrorAndTheReturnPrompt) {
  test::Rig rig;
  rig.Type("k");                                        // typed before the return prompt: discarded with the type-ahead
  rig.keys.Event(platform::InputEvent::Kind::Timeout);  // the pause: nothing more is waiting
  rig.Type("j");                                        // pressed after the pause: ends the prompt
  const ExitPlan plan = rig.Run(PrintAndFail);
  EXPECT_TRUE(rig.keys.empty());
  EXPECT_EQ(plan.status, 1);  // a failure is not reported as success
  EXPECT_EQ(plan.signal_number, 0);
  const std::string out = rig.terminal.written;
  EXPECT_NE(out.find("line"), std::string::npos);
  EXPECT_NE(out.find("Hit any key to return to system"), std::string::npos);
  EXPECT_GT(rig.clock.paused_ms, 0);
  EXPECT_EQ(rig.terminal.modes.front(), "SaveOperatorSettings");
  EXPECT_EQ(rig.terminal.modes.back(), "ApplyOperatorSettings");
}

TEST(ErrorReport, RowsOnTheScreen) {
  test::Rig rig;
  auto& s = rig.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  s.console.ClearScreen();
  s.console.PrintItem("line", AfterItem::LineEnd);
  s.console.WriteDirect(ErrorReportText(platform::Failure(platform::FailureCode{5})));
  s.console.WriteDirect("\r\nHit any key to return to system");
  EXPECT_EQ(RowText(s.console.screen(), 1), "line");
  EXPECT_EQ(RowText(s.console.screen(), 2), "");
  EXPECT_TRUE(std::regex_match(RowText(s.console.screen(), 3), kReportLine)) << RowText(s.console.screen(), 3);
  EXPECT_EQ(RowText(s.console.screen(), 4), "");
  EXPECT_EQ(RowText(s.console.screen(), 5), "Hit any key to return to system");
}

TEST(ErrorReport, TextsByClass) {
  const platform::Failure runtime(platform::FailureCode{5});
  const std::string text = ErrorReportText(runtime);
  // Guards the substr calls below: taking 2 from a shorter size would wrap round and make substr
  // throw.
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Cuts the two-byte CR LF from both ends, hence 2 and size - 4.
  EXPECT_TRUE(std::regex_match(text.substr(2, text.size() - 4), kReportLine));
  // A search with rfind from position 0 can match only there, so this tests the beginning of the
  // text and does not scan the rest.
  auto starts_with = [](const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; };
  EXPECT_TRUE(starts_with(ErrorReportText(platform::Failure(platform::FailureCode{200})),
                          "\r\nUnprintable error in module KALDOREX at "));
  // This code gets its text alone, so the whole report can be compared. 0x9000 below does carry a
  // module and address, so a high number does not by itself mean a report without a place.
  EXPECT_EQ(ErrorReportText(platform::Failure(platform::FailureCode{0x9803})), "\r\nDOS memory-arena error\r\n");
  EXPECT_TRUE(starts_with(ErrorReportText(platform::Failure(platform::FailureCode{0x9000})),
                          "\r\nString space corrupt in module KALDOREX"));
  EXPECT_TRUE(starts_with(ErrorReportText(platform::Failure(platform::FailureCode{62})),
                          "\r\nInput past end of file in module"));
}

// The address must be the same each time one call fails and differ between calls, so that a
// reported address leads back to one place in the source.
TEST(ErrorReport, AddressNamesTheOutermostCallSiteStably) {
  // Builds a new console for each call, so the texts can differ just by the line that failed.
  auto fail_at = [](int which) -> std::string {
    test::FixedClock clock;
    console::TextConsole out(nullptr, nullptr, false, clock);
    try {
      // The next line makes the same call with the same arguments. Keep the two on separate lines:
      // the line is the sole difference that can give them different addresses.
      if (which == 0) out.SetColours(99, 0);
      if (which == 1) out.SetColours(99, 0);  // another line: another address
      if (which == 2) out.SpaceText(-1);
    } catch (const platform::Failure& f) {
      return ErrorReportText(f);
    }
    return "";
  };
  EXPECT_EQ(fail_at(0), fail_at(0));
  EXPECT_NE(fail_at(0), fail_at(1));
  EXPECT_NE(fail_at(0), fail_at(2));
  // A service called from inside another service reports the outer call.
  const platform::SourcePlace outer = platform::SourcePlace::Current();
  try {
    // While this object lives, a failure takes its place from the outer call, not from the line of
    // the throw. It must therefore be built before the Failure.
    platform::ServiceCall call(outer);
    throw platform::Failure(platform::FailureCode{5});
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.site(), platform::CallSite::From(outer));
  }
}

TEST(ErrorReport, RedirectedStandardOutputGetsTheReportAndNoPrompt) {
  test::Rig rig;
  rig.host.stdout_is_terminal = false;
  const ExitPlan plan = rig.Run(PrintAndFail);
  EXPECT_EQ(plan.status, 1);
  const std::string& out = rig.output.written;
  // The first CR LF ends the printed line and the second opens the report, which gives a blank
  // line between them in the redirected output too.
  const std::string prefix = "line\r\n\r\n";
  // An ASSERT, because the report is cut out at this prefix's length and the later checks would
  // mean nothing if it did not match.
  ASSERT_EQ(out.substr(0, prefix.size()), prefix);
  const std::string report = out.substr(prefix.size());
  ASSERT_GE(report.size(), 2u);
  EXPECT_TRUE(std::regex_match(report.substr(0, report.size() - 2), kReportLine)) << report;
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  EXPECT_EQ(rig.clock.paused_ms, 0);  // no return prompt
}

TEST(RedirectedOutput, WhatComesBeforeEachReadGoesOutInOneWriteBeforeIt) {
  using Seen = std::vector<std::pair<std::string, int>>;  // the output, and its writes, at each read
  struct Case {
    bool read_ahead;  // the keys are already read (from a regular file): nothing waits for them
    Seen at_reads;
    int writes;
  };
  const Case cases[] = {
      {false, {{"one\r\ntwo\r\nthree\r\nkey?", 1}, {"one\r\ntwo\r\nthree\r\nkey?four\r\nagain?", 2}}, 3},
      {true, {{"", 0}, {"", 0}}, 1},
  };
  for (const Case& c : cases) {
    test::Rig rig;
    rig.host.stdout_is_terminal = false;
    rig.host.stdin_is_terminal = false;
    rig.stdin_bytes.read_ahead = c.read_ahead;
    rig.stdin_bytes.Bytes("a");
    rig.stdin_bytes.Bytes("b");
    Seen seen;
    rig.stdin_bytes.on_take = [&rig, &seen](const platform::InputEvent&) {
      seen.emplace_back(rig.output.written, rig.output.writes);
    };
    rig.Run([](Services& s) {
      for (const char* line : {"one", "two", "three"}) s.console.PrintItem(line, console::AfterItem::LineEnd);
      s.console.PrintItem("key?", console::AfterItem::None);
      s.keyboard.KeyWait();
      s.console.PrintItem("four", console::AfterItem::LineEnd);
      s.console.PrintItem("again?", console::AfterItem::None);
      s.keyboard.KeyWait();
      s.console.PrintItem("five", console::AfterItem::LineEnd);
    });
    EXPECT_EQ(seen, c.at_reads) << c.read_ahead;
    EXPECT_EQ(rig.output.written, "one\r\ntwo\r\nthree\r\nkey?four\r\nagain?five\r\n");  // the rest at the end
    EXPECT_EQ(rig.output.writes, c.writes) << c.read_ahead;
  }
}

// Standard output is still a terminal, so the report goes to the screen. The prompt is left out
// because input does not come from a terminal where someone could press a key.
TEST(ErrorReport, RedirectedStandardInputShowsTheReportWithoutPrompt) {
  test::Rig rig;
  rig.host.stdin_is_terminal = false;
  rig.Run(PrintAndFail);
  EXPECT_NE(rig.terminal.written.find("Illegal function call"), std::string::npos);
  EXPECT_EQ(rig.terminal.written.find("Hit any key"), std::string::npos);
}

// This failure prints its text but neither "in module" nor the return prompt, and it still gives a
// status other than 0.
TEST(Endings, FatalErrorHasNoLocationAndNoPrompt) {
  test::Rig rig;
  const ExitPlan plan = rig.Run([](Services&) { throw platform::Failure(platform::FailureCode{0x9804}); });
  EXPECT_EQ(plan.status, 1);
  EXPECT_NE(rig.terminal.written.find("Far heap corrupt"), std::string::npos);
  EXPECT_EQ(rig.terminal.written.find("in module"), std::string::npos);
  EXPECT_EQ(rig.terminal.written.find("Hit any key"), std::string::npos);
}

TEST(Endings, ExitStatusOfEachFailureClass) {
  struct Case {
    std::uint16_t code;
    int status;
  };
  // Run-time errors and most of the high codes end with 1; 0x9A02 ends with 255. A status based on
  // the size of the code would get the last two rows wrong.
  const Case cases[] = {{5, 1}, {62, 1}, {0x9000, 1}, {0x9801, 1}, {0x9A02, 255}};
  for (const Case& c : cases) {
    test::Rig rig;
    rig.host.stdout_is_terminal = false;  // no return prompt to answer
    const ExitPlan plan = rig.Run([&](Services&) { throw platform::Failure(platform::FailureCode{c.code}); });
    // The code is streamed in hex to match the way the high codes are written in the table.
    EXPECT_EQ(plan.status, c.status) << std::hex << c.code;
    EXPECT_EQ(plan.signal_number, 0);
  }
}

TEST(Endings, BreakWritesStarBreakAfterTheAnswerThenThePrompt) {
  test::Rig rig;
  // The last character is Ctrl+C, so the prompt is broken off with "abc" typed but not entered.
  rig.Type("abc\x03");
  std::string row;
  const ExitPlan plan = rig.Run([&](Services& s) {
    s.console.ClearScreen();
    s.prompts.LinePrompt("? ", false);
  });
  // 130 is 128 + 2, the status shells use for a program ended by SIGINT.
  EXPECT_EQ(plan.status, 130);
  // The two parts must be adjacent in the bytes sent: the break has left the cursor at the end of
  // the answer, so no move comes between them.
  EXPECT_NE(rig.terminal.written.find("abc*Break*"), std::string::npos);
  EXPECT_NE(rig.terminal.written.find("Hit any key to return to system"), std::string::npos);
}

TEST(Endings, NormalEndIsSilentAndPutsTheTerminalBack) {
  test::Rig rig;
  const ExitPlan plan = rig.Run([](Services& s) {
    s.console.ClearScreen();
    s.NormalEnd();
  });
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(rig.terminal.written.find("Hit any key"), std::string::npos);
  // Cursor shown with the terminal's own shape, colours reset.
  const std::string& w = rig.terminal.written;
  EXPECT_NE(w.rfind("\x1b[0m\x1b[0 q\x1b[?25h"), std::string::npos);
  EXPECT_EQ(rig.terminal.modes.back(), "ApplyOperatorSettings");
  EXPECT_EQ(std::count(rig.terminal.modes.begin(), rig.terminal.modes.end(), "DiscardInput"), 0);
}

TEST(Endings, SignalsEndWithoutPromptAndAskToDieByTheSignal) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    test::Rig rig;
    rig.keys.Event(platform::InputEvent::Kind::Terminate, signal_number);
    const ExitPlan plan = rig.Run([](Services& s) {
      s.console.ClearScreen();
      s.prompts.LinePrompt("x", false);
    });
    EXPECT_EQ(plan.signal_number, signal_number);
    EXPECT_EQ(rig.terminal.written.find("Hit any key"), std::string::npos);
    // The end's row, every step of it: what was typed is no command for the
    // operator's shell, and the program dies by the signal last.
    const std::vector<std::string> end(rig.terminal.modes.end() - 7, rig.terminal.modes.end());
    EXPECT_EQ(end, (std::vector<std::string>{"DiscardInput", "SendReset", "PaintLastFrame", "HandBack",
                                             "GiveBackReadAhead", "ApplyOperatorSettings", "DieBySignal"}));
    EXPECT_EQ(rig.terminal.control.died_by, signal_number);
  }
}

// A key wait at the end of input ends the program with status 0 and no message, while a prompt in
// the same position fails with code 62.
TEST(Endings, EndOfRedirectedInputInAKeyWaitIsANormalEnd) {
  test::Rig rig;
  rig.host.stdin_is_terminal = false;
  rig.stdin_bytes.Event(platform::InputEvent::Kind::EndOfInput);
  const ExitPlan plan = rig.Run([](Services& s) {
    s.keyboard.KeyWait();
    // Reached only if KeyWait returns, which would let the program run on without input.
    ADD_FAILURE() << "the key wait returned";
  });
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(rig.terminal.written.find("Input past end"), std::string::npos);
}

// Output lost on a redirected standard output: the run goes on, one line
// at the end says how much, and the status is 1 unless a higher one is due.
TEST(Endings, LostStandardOutputIsSaidAtTheEndWithStatus1UnlessMoreIsDue) {
  struct Case {
    const char* name;
    std::function<void(Services&)> routine;
    int status;
  };
  const Case cases[] = {
      {"normal end",
       [](Services& s) {
         s.console.ClearScreen();
         s.console.WriteText("lost");
         s.NormalEnd();
       },
       1},
      {"run-time error", PrintAndFail, 1},
      {"low-level fault", [](Services&) { throw platform::Failure(platform::FailureCode{0x9A02}); }, 255},
  };
  for (const Case& c : cases) {
    test::Rig rig;
    rig.host.stdout_is_terminal = false;
    rig.output.fail_with = ENOSPC;
    const ExitPlan plan = rig.Run(c.routine);
    EXPECT_EQ(plan.status, c.status) << c.name;
    const std::regex line("kaldorex: standard output: No space left on device; ([0-9]+) of \\1 bytes were lost\n");
    EXPECT_TRUE(std::regex_match(rig.errors.written, line)) << c.name << ": [" << rig.errors.written << "]";
  }
  // Nothing lost: nothing said, status 0.
  test::Rig rig;
  rig.host.stdout_is_terminal = false;
  EXPECT_EQ(rig.Run([](Services& s) { s.console.WriteText("kept"); }).status, 0);
  EXPECT_EQ(rig.errors.written, "");
}

// Lines written on the terminal's standard error before the first screen
// stay under a pause until a key, which no prompt gets; keys already typed
// are the prompt's, and then there is no pause.
TEST(Startup, EarlyLinesOnTheTerminalWaitForAKeyUnlessKeysWereTypedAhead) {
  struct Case {
    const char* name;
    bool stderr_is_terminal;
    bool typed_ahead;
    bool paused;
  };
  const Case cases[] = {
      {"typed later", true, false, true},
      {"typed ahead", true, true, false},
      {"standard error elsewhere", false, false, false},
  };
  for (const Case& c : cases) {
    test::Rig rig;
    rig.host.stderr_is_terminal = c.stderr_is_terminal;
    rig.errors.Write("kaldorex: an early line\n");
    if (!c.typed_ahead) rig.keys.Pause();  // nothing waiting when the program looks
    if (c.paused) rig.Type("x");           // the key that ends the pause
    rig.Type("ab\r");
    std::string answer;
    rig.Run([&](Services& s) {
      s.console.ClearScreen();
      answer = s.prompts.LinePrompt("? ", false);
    });
    EXPECT_EQ(answer, "ab") << c.name;
    const std::size_t pause = rig.terminal.written.find("Press any key to continue");
    EXPECT_EQ(pause != std::string::npos, c.paused) << c.name;
    if (pause != std::string::npos) {
      EXPECT_EQ(pause, 0u) << c.name << ": written before anything else";
    }
  }
}

TEST(Startup, No87TextGoesToStandardOutputFirst) {
  struct Case {
    const char* entry;
    const char* expected;
  };
  // Blanks after the equals sign are dropped and CR LF is added. A value of blanks alone prints
  // nothing, not even a line end, and the name must be in capitals.
  const Case cases[] = {{"NO87=  coprocessor ignored", "coprocessor ignored\r\n"}, {"NO87=   ", ""}, {"no87=x", ""}};
  for (const Case& c : cases) {
    test::Rig rig;
    rig.environment.entries = {c.entry};
    // The program ends at once, so what stands in the output can only come from the start itself.
    rig.Run([](Services& s) { s.NormalEnd(); });
    EXPECT_EQ(rig.output.written, c.expected) << c.entry;
  }
}

TEST(Startup, TakesTheConsoleOverAsFound) {
  test::Rig rig;
  rig.terminal.cursor = {7, 12};
  rig.Run([](Services& s) {
    s.console.PrintItem("x", console::AfterItem::None);  // the first operation asks where the cursor is
    EXPECT_EQ(s.console.row(), 7);
    EXPECT_EQ(s.console.col(), 13);
    EXPECT_EQ(s.console.screen().grid().at(7, 12).glyph, 'x');
    s.console.Flush();
    s.NormalEnd();
  });
  // Nothing was painted over what the terminal showed.
  EXPECT_EQ(rig.terminal.written.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(rig.terminal.written.find(test::kCursorQuery), std::string::npos);
  EXPECT_EQ(rig.terminal.modes.front(), "SaveOperatorSettings");
}

TEST(Startup, AStartThatClearsFirstAsksTheTerminalNothing) {
  test::Rig rig;
  rig.Run([](Services& s) {
    s.console.ClearScreen();
    s.console.PrintItem("menu", console::AfterItem::LineEnd);
    s.console.Flush();
    s.NormalEnd();
  });
  EXPECT_EQ(rig.terminal.written.find(test::kCursorQuery), std::string::npos);
}

}  // namespace
}  // namespace kx::system
