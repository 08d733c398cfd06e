// SPDX-License-Identifier: MIT
#include "platform/cursor_questions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/cursor_report.hpp"

namespace kx::platform {
namespace {

using Q = CursorQuestions;
using std::chrono::milliseconds;

// A fixed origin: every time in these tests is this plus some milliseconds.
const Q::Clock::time_point kT0{};
Q::Clock::time_point At(int ms) { return kT0 + milliseconds(ms); }

const std::string kAsk(test::kCursorQuery);

TEST(CursorQuestions, EachQuestionWrittenWholeCountsAndEachAnswerTakesTheOldest) {
  struct Case {
    const char* name;
    std::string written;
    std::size_t counted;
  };
  const Case cases[] = {
      {"a frame without one", "\x1b[2J\x1b[1;1Hmenu", 0},
      {"one after a frame", "\x1b[2Jmenu" + kAsk, 1},
      {"two in one write", kAsk + "x" + kAsk, 2},
      {"half of one", kAsk.substr(0, 3), 0},
  };
  for (const Case& c : cases) {
    Q q;
    q.Sent(c.written, At(0));
    EXPECT_EQ(q.outstanding(), c.counted) << c.name;
    for (std::size_t i = 0; i < c.counted; ++i) q.Answered(At(10));
    EXPECT_EQ(q.outstanding(), 0u) << c.name;
    q.Answered(At(20));  // with none outstanding: no answer, and nothing below zero
    EXPECT_EQ(q.outstanding(), 0u) << c.name;
  }
}

// The first question waits up to 2 s from when it was sent; once the
// terminal has answered, later ones wait a few of its slowest round trips.
TEST(CursorQuestions, TheWaitIsMeasuredFromTheSendingAndScaledToTheSlowestRoundTrip) {
  Q q;
  EXPECT_EQ(q.WaitLeftMs(At(0)), 0) << "nothing outstanding, nothing to wait for";
  q.Sent(kAsk, At(100));
  EXPECT_EQ(q.WaitLeftMs(At(100)), Q::kFirstWaitMs);
  EXPECT_EQ(q.WaitLeftMs(At(1600)), Q::kFirstWaitMs - 1500) << "keys typed meanwhile do not restart it";
  EXPECT_EQ(q.WaitLeftMs(At(100 + Q::kFirstWaitMs)), 0);

  q.Answered(At(500));  // a 400 ms round trip, as over a slow remote link
  EXPECT_EQ(q.SlowestRoundTripMs(), 400);
  EXPECT_EQ(q.WaitLimitMs(), Q::kRoundTripsToWait * 400);
  q.Sent(kAsk, At(5000));
  EXPECT_EQ(q.WaitLeftMs(At(5000)), Q::kRoundTripsToWait * 400);
  q.Answered(At(5010));  // a fast one does not shorten what was seen
  EXPECT_EQ(q.WaitLimitMs(), Q::kRoundTripsToWait * 400);

  Q fast;
  fast.Sent(kAsk, At(0));
  fast.Answered(At(2));
  EXPECT_EQ(fast.WaitLimitMs(), Q::kLeastWaitMs) << "a busy machine's terminal may take longer than 3 x 2 ms";

  Q slowest_link;
  slowest_link.Sent(kAsk, At(0));
  slowest_link.Answered(At(Q::kMostWaitMs - 1));
  EXPECT_EQ(slowest_link.WaitLimitMs(), Q::kMostWaitMs) << "never longer than the longest wait";
}

// A terminal that never answers keeps its first question outstanding, so a
// key of the answer's shape typed minutes later (Shift+F3) is taken for
// the answer: that must not make the next wait the longest there is.
TEST(CursorQuestions, AnAnswerLaterThanTheLongestWaitSaysNothingOfTheTerminal) {
  Q q;
  q.Sent(kAsk, At(0));
  q.WaitRanOut();
  ASSERT_TRUE(q.Silent());
  q.Answered(At(5 * 60 * 1000));
  EXPECT_EQ(q.outstanding(), 0u);
  EXPECT_TRUE(q.MayAsk()) << "asked again: one more first question";
  EXPECT_EQ(q.SlowestRoundTripMs(), 0);
  EXPECT_EQ(q.WaitLimitMs(), Q::kFirstWaitMs);
}

// A terminal that never answers is asked once; one whose answer came only
// after its wait (a slow link) is asked again once that answer is in.
TEST(CursorQuestions, AMissKeepsTheCountAndALateAnswerMakesAskingWorthItAgain) {
  Q silent;
  EXPECT_TRUE(silent.MayAsk());
  silent.Sent(kAsk, At(0));
  silent.WaitRanOut();
  EXPECT_TRUE(silent.Silent());
  EXPECT_FALSE(silent.MayAsk());
  EXPECT_EQ(silent.outstanding(), 1u) << "the count outlives the wait";
  EXPECT_EQ(silent.WaitLeftMs(At(100)), 0) << "and a silent terminal costs no second wait";

  Q slow;
  slow.Sent(kAsk, At(0));
  slow.Answered(At(20));
  slow.Sent(kAsk, At(1000));
  slow.WaitRanOut();  // its 250 ms ran out: the link got slower
  EXPECT_FALSE(slow.Silent());
  EXPECT_FALSE(slow.MayAsk()) << "a new answer would come after the late one";
  EXPECT_EQ(slow.outstanding(), 1u);
  slow.Answered(At(2500));  // the late answer
  EXPECT_TRUE(slow.MayAsk());
  EXPECT_EQ(slow.SlowestRoundTripMs(), 1500);
  EXPECT_EQ(slow.WaitLimitMs(), Q::kRoundTripsToWait * 1500) << "the next wait allows for it";

  Q late_first;
  late_first.Sent(kAsk, At(0));
  late_first.WaitRanOut();
  late_first.Answered(At(3000));  // silent after all? no: it answers, slowly
  EXPECT_FALSE(late_first.Silent());
  EXPECT_TRUE(late_first.MayAsk());
  EXPECT_EQ(late_first.WaitLimitMs(), Q::kRoundTripsToWait * 3000);
}

// A question given up on, on a terminal that has answered before, is
// waited for once more at the next wait (the last before the terminal goes
// to someone else), for as long again from its start; after a second miss,
// or on a terminal that never answered, no wait is left.
TEST(CursorQuestions, AQuestionGivenUpOnGetsOneMoreRoundAtTheNextWait) {
  Q q;
  q.Sent(kAsk, At(0));
  q.Answered(At(100));
  const int limit = Q::kRoundTripsToWait * 100;
  q.Sent(kAsk, At(1000));
  q.WaitRanOut();
  EXPECT_EQ(q.WaitLeftMs(At(1500)), 0) << "given up on until the next wait starts";
  q.WaitStarts(At(4000));
  EXPECT_EQ(q.WaitLeftMs(At(4000)), limit) << "measured from the start of the round";
  EXPECT_EQ(q.WaitLeftMs(At(4000 + limit)), 0);
  q.WaitRanOut();
  q.WaitStarts(At(9000));
  EXPECT_EQ(q.WaitLeftMs(At(9000)), 0) << "a second miss: no third round";
  EXPECT_FALSE(q.MayAsk());

  q.Answered(At(9500));  // it came after all
  q.Sent(kAsk, At(10000));
  q.WaitRanOut();
  q.WaitStarts(At(10500));
  EXPECT_GT(q.WaitLeftMs(At(10500)), 0) << "each question given up on gets its round";

  Q silent;
  silent.Sent(kAsk, At(0));
  silent.WaitRanOut();
  silent.WaitStarts(At(3000));
  EXPECT_EQ(silent.WaitLeftMs(At(3000)), 0) << "a terminal that never answered costs no second wait";
}

// The longest wait, for a pause that holds keys typed before its answer:
// up to the most any answer is waited for, from the sending, given up on
// or not; nothing on a terminal that never answered.
TEST(CursorQuestions, TheLongestWaitRunsFromTheSendingOnATerminalThatAnswers) {
  Q q;
  q.Sent(kAsk, At(0));
  EXPECT_EQ(q.LongestWaitLeftMs(At(0)), 0) << "no answer yet: maybe a silent terminal";
  q.Answered(At(100));
  EXPECT_EQ(q.LongestWaitLeftMs(At(200)), 0) << "nothing outstanding";
  q.Sent(kAsk, At(1000));
  q.WaitRanOut();
  EXPECT_EQ(q.LongestWaitLeftMs(At(6000)), Q::kMostWaitMs - 5000);
  EXPECT_EQ(q.LongestWaitLeftMs(At(1000 + Q::kMostWaitMs)), 0);
}

TEST(CursorQuestions, AWaitThatRanOutWithNothingOutstandingChangesNothing) {
  Q q;
  q.WaitRanOut();
  EXPECT_TRUE(q.MayAsk());
  EXPECT_FALSE(q.Silent());
  q.Sent(kAsk, At(0));
  q.Sent(kAsk, At(10));
  q.Answered(At(30));
  EXPECT_EQ(q.SlowestRoundTripMs(), 30) << "an answer goes with the oldest question";
  EXPECT_EQ(q.WaitLeftMs(At(30)), Q::kLeastWaitMs - 20) << "the wait is for the newest";
}

}  // namespace
}  // namespace kx::platform
