// SPDX-License-Identifier: MIT
// The cursor position report over the links a sysop meets: an answer that
// comes back late (a slow remote link, a modem's pace), standard input that
// is not the terminal, and a stop while an answer is awaited. No answer may
// be typed into a utility, end a pause, or be left for the operator's shell.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "e2e/run_as_job.hpp"
#include "support/cursor_report.hpp"

namespace kx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReturnToMenu = "Press any key to return to the menu";

// The limit of a wait for what a slow link carries. The harness is the
// link: on a busy machine it carries far less than its rate says, so the
// limits are generous; only a failure waits them out.
constexpr int kSlowLinkWaitMs = 120000;

// A remote link with this round trip: every answer comes back this late.
test::PtyLink Late(int ms) { return test::PtyLink{{ms}, 0}; }
// A modem line: bytes pass at this rate both ways.
test::PtyLink Paced(int bytes_per_second) { return test::PtyLink{{}, bytes_per_second}; }

// Waits, reading the terminal, until the link has delivered every answer.
bool AnswersDelivered(PtySession& pty) {
  return pty.WaitUntil([&] { return !pty.AnswersInFlight(); }, kSlowLinkWaitMs);
}

std::size_t QuestionsAsked(const PtySession& pty) { return Count(pty.output(), test::kCursorQuery); }

// Once the utility asks for a name and every answer is in (after
// `quiet_ms` of quiet), types "yes": the utility must keep just that line;
// then the menu comes back, and the program ends from it.
void ExpectTheUtilityReadsOnlyWhatIsTyped(PtySession& pty, const BbsTree& bbs, int quiet_ms) {
  ASSERT_TRUE(pty.WaitForOutput("name? ", kSlowLinkWaitMs)) << pty.ScreenText();
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle(quiet_ms);
  pty.Type("yes\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  EXPECT_EQ(ReadFile(bbs.marker), "[yes]\n") << "the utility read the terminal's answer";
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?", kSlowLinkWaitMs)) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

// WCFILE (selection 5) ends at once the first `quick_runs` times, after
// `listing_lines` lines of a listing, with `quick_status`; after that it
// asks for a name, reads one line, and keeps what it read.
struct NameReadingBbs : BbsTree {
  explicit NameReadingBbs(int quick_runs, int listing_lines = 0, int quick_status = 0) {
    WriteExecutable(drive + "/WC30/WCFILE",
                    "#!/bin/sh\nruns=$(cat '" + runs + "' 2>/dev/null || echo 0)\n" + "echo $((runs + 1)) > '" + runs +
                        "'\n" + "if [ \"$runs\" -lt " + std::to_string(quick_runs) +
                        " ]; then\n  i=0\n  while [ $i -lt " + std::to_string(listing_lines) +
                        " ]; do echo \"file area $i: 214 files, 18 new, last upload 31-12-26 by the sysop\"; "
                        "i=$((i + 1)); done\n  exit " +
                        std::to_string(quick_status) + "\nfi\n" + "printf 'name? '\nread line\necho \"[$line]\" > '" +
                        marker + "'\n");
  }
  std::string runs = tmp.path() + "/runs";
};

// The answer to a question asked before a launch arrives while the utility
// reads its line: it would read "\033[12;1Ryes" instead of "yes".
TEST(CursorReport, ALateAnswerIsNeverTypedIntoAUtility) {
  struct Case {
    const char* name;
    test::PtyLink link;
    int quick_runs;  // launches before the one that reads, each failing
  };
  const Case cases[] = {
      // Asked with the first paint; the operator reaches the launch first.
      {"the first question, answered 1.2 s late", Late(1200), 0},
      // Asked on the way back from a utility that failed, for the pause;
      // the next one is chosen at once.
      {"a take-back's question over a 600 ms round trip", Late(600), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameReadingBbs bbs(c.quick_runs, 0, 3);
    PtySession pty;
    pty.SetLink(c.link);
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    for (int i = 0; i < c.quick_runs; ++i) {
      const std::size_t asked = QuestionsAsked(pty);
      pty.Type("5\r");
      ASSERT_TRUE(
          pty.WaitUntil([&] { return fs::exists(bbs.runs) && ReadFile(bbs.runs) == std::to_string(i + 1) + "\n"; }));
      ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << pty.ScreenText();
      ASSERT_GT(QuestionsAsked(pty), asked) << "the take-back asked nothing";
      pty.Type("k");
      ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; }))
          << pty.ScreenText();
    }
    pty.Type("5\r");
    ASSERT_NO_FATAL_FAILURE(ExpectTheUtilityReadsOnlyWhatIsTyped(pty, bbs, 100));
  }
}

// On a modem line what a utility wrote reaches the terminal long after the
// utility has ended, and a question sent behind it is answered only then:
// later than any wait for it that keeps a launch quick. The operator, who
// knows the menu, types the next selection while the listing still comes
// in; that utility would read the answer in its line.
TEST(CursorReport, AnAnswerQueuedBehindAUtilitysListingReachesNoOtherUtility) {
  NameReadingBbs bbs(1, 400);  // about 32 KB: 3 s at 9600 bytes a second
  PtySession pty;
  pty.SetLink(Paced(9600));
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle();
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return fs::exists(bbs.runs) && ReadFile(bbs.runs) == "1\n"; })) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForOutput("file area 0:")) << pty.ScreenText();
  pty.Type("5\r");
  ASSERT_NO_FATAL_FAILURE(ExpectTheUtilityReadsOnlyWhatIsTyped(pty, bbs, 300));
}

// The same for the shell drop chosen right after a failed utility's pause:
// its command line would begin with the answer, and the command fail.
TEST(CursorReport, ALateAnswerIsNeverTypedIntoTheShellDrop) {
  BbsTree bbs("#!/bin/sh\nexit 3\n");
  auto env = bbs.Environment();
  env.push_back("PS1=shell$ ");
  PtySession pty;
  pty.SetLink(Late(600));
  pty.Start(env);
  GoToMenu(pty);
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Type("5\rk10\r");  // one burst: the utility, the key for its pause, then the drop
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle(100);
  pty.Type("echo drop-ok > '" + bbs.marker + "'\r");
  EXPECT_TRUE(bbs.WaitForFile(pty, bbs.marker, kSlowLinkWaitMs)) << "the shell read the answer first\n"
                                                                 << pty.ScreenText();
  pty.Type("exit\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find("shell$") == std::string::npos; })) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

// A launch that fails waits for a key under its line. A late answer to the
// take-back's question is CSI 1;1R when the utility left the cursor at the
// top: also F3's bytes, which would end the pause with no key pressed.
TEST(CursorReport, OnlyAKeyEndsThePauseAfterAFailedLaunchOnASlowLink) {
  struct Case {
    const char* name;
    test::PtyLink link;
  };
  const Case cases[] = {
      {"a 400 ms round trip, as over ssh", Late(400)},
      {"a 9600 baud line", Paced(960)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsTree bbs;
    // Some output for the line to carry back before the question, then the
    // cursor at the top, and a failure.
    WriteExecutable(bbs.drive + "/WC30/WCFILE",
                    "#!/bin/sh\ni=0\nwhile [ $i -lt 8 ]; do echo 'checking the file base, area '$i' of 8 ....'; "
                    "i=$((i + 1)); done\nprintf '\\033[H'\nexit 3\n");
    PtySession pty;
    pty.SetLink(c.link);
    pty.Start(bbs.Environment());
    GoToMenu(pty);
    // The operator reads the menu: the first question's answer is in.
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Type("5\r");
    ASSERT_TRUE(pty.WaitForText(kReturnToMenu, kSlowLinkWaitMs)) << pty.ScreenText();
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle(300);
    EXPECT_NE(pty.ScreenText().find(kReturnToMenu), std::string::npos) << "the pause ended with no key pressed\n"
                                                                       << pty.ScreenText();
    pty.Type("k");  // the key repaints the menu over the pause
    EXPECT_TRUE(
        pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; }, kSlowLinkWaitMs))
        << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?", kSlowLinkWaitMs)) << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
}

// One answer that comes back after its wait (the link got slower for a
// moment) is a miss, not a terminal that never answers: once that answer
// is in, the next return from a failed utility asks again.
TEST(CursorReport, AfterOneLateAnswerTheTerminalIsAskedAgain) {
  BbsTree bbs("#!/bin/sh\nexit 3\n");
  PtySession pty;
  // The first answer at once, the second 1.5 s late, the rest at once.
  pty.SetLink(test::PtyLink{{0, 1500, 0}, 0});
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  ASSERT_EQ(QuestionsAsked(pty), 1u) << "the question with the first paint";
  const auto launch_and_return = [&] {
    pty.Type("5\r");
    ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << pty.ScreenText();
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle();
    pty.Type("k");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; }))
        << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle();
  };
  launch_and_return();
  ASSERT_EQ(QuestionsAsked(pty), 2u) << pty.ScreenText();
  launch_and_return();
  EXPECT_EQ(QuestionsAsked(pty), 3u) << "after one late answer the terminal was never asked again";
  ExitFromMenu(pty);
}

// A launch that went well returns to the menu, which clears the screen and
// places everything: where the utility left the cursor is not asked.
TEST(CursorReport, TheWayBackFromAUtilityThatWentWellAsksNothing) {
  BbsTree bbs("#!/bin/sh\necho listing\nexit 0\n");
  PtySession pty;
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  ASSERT_TRUE(AnswersDelivered(pty));
  const std::size_t asked = QuestionsAsked(pty);
  const std::size_t from = pty.output().size();
  pty.Type("5\r");
  ASSERT_TRUE(WaitForMenuAfter(pty, from)) << pty.ScreenText();
  pty.Settle();
  EXPECT_EQ(QuestionsAsked(pty), asked);
  ExitFromMenu(pty);
}

// With standard input a pipe the keys come from it, and the terminal's
// answer to the question asked with the first paint is read by nobody
// unless the program reads it: bash would then read ";38R" as a command.
TEST(CursorReport, NoAnswerIsLeftForTheShellWhenStandardInputIsAPipe) {
  struct Case {
    const char* name;
    const char* input;  // printf's text
    test::PtyLink link;
  };
  const Case cases[] = {
      {"Ctrl+C from the pipe", "WC3\\003", {}},
      {"the end of the pipe's input", "WC3", {}},
      {"Ctrl+C from the pipe, a 300 ms round trip", "WC3\\003", Late(300)},
      {"the end of the pipe's input, a 300 ms round trip", "WC3", Late(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsTree bbs;
    PtySession pty;
    pty.SetLink(c.link);
    // As `printf ... | kaldorex` at a shell's prompt, the shell still there after it.
    pty.SetWrapper(
        {"/bin/sh", "-c", std::string("printf '") + c.input + "' | \"$0\"; echo \"[ended $?]\"; exec sleep 30"});
    pty.Start(bbs.Environment());
    ASSERT_TRUE(pty.WaitForOutput("[ended")) << pty.ScreenText();
    EXPECT_GE(QuestionsAsked(pty), 1u) << "the terminal was asked nothing: this run shows nothing";
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle(200);
    const std::string unread = pty.TakeUnreadInput();
    EXPECT_EQ(unread.find('R'), std::string::npos) << "left for the shell: " << unread;
    EXPECT_EQ(unread.find("\x1b["), std::string::npos) << "left for the shell: " << unread;
  }
}

// A SIGTSTP that comes while the take-back waits for the cursor report: the
// program stops only once the answer is in, so the shell that gets the
// terminal reads nothing of it.
TEST(CursorReport, AStopWhileTheAnswerIsAwaitedLeavesNothingForTheShell) {
  BbsTree bbs("#!/bin/sh\nexit 3\n");  // failed: the pause needs the position
  PtySession pty;
  pty.SetLink(Late(300));
  pty.SetChildSetup([] { RunAsJobThat(OnStop::ReadInputThenFg); });
  pty.Start(bbs.Environment());
  GoToMenu(pty);
  const pid_t program = OnlyChildOf(pty, pty.pid());
  ASSERT_GT(program, 0);
  ASSERT_TRUE(AnswersDelivered(pty));
  const std::size_t asked = QuestionsAsked(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return QuestionsAsked(pty) > asked; })) << "the take-back asked nothing";
  ::kill(program, SIGTSTP);  // the answer is 300 ms away
  ASSERT_TRUE(pty.WaitForOutput("[shell read")) << pty.ScreenText();
  EXPECT_NE(pty.output().find("[shell read nothing]"), std::string::npos)
      << pty.output().substr(pty.output().find("[shell read"), 40);
  ASSERT_TRUE(pty.WaitForOutput("[job continued]")) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << pty.ScreenText();
  pty.Type("k");
  ExitFromMenuAfterOneStop(pty);
}

// The menu that follows a shell drop clears the screen and places
// everything itself: the way back asks the terminal nothing (a question
// would only make the return wait for its answer).
TEST(CursorReport, TheWayBackFromTheShellDropAsksNothing) {
  BbsTree bbs;
  auto env = bbs.Environment();
  env.push_back("PS1=shell$ ");
  PtySession pty;
  pty.Start(env);
  GoToMenu(pty);
  ASSERT_TRUE(AnswersDelivered(pty));
  const std::size_t asked = QuestionsAsked(pty);
  pty.Type("10\r");
  ASSERT_TRUE(pty.WaitForText("shell$")) << pty.ScreenText();
  pty.Type("exit\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find("shell$") == std::string::npos; })) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  EXPECT_EQ(QuestionsAsked(pty), asked);
  ExitFromMenu(pty);
}

// A take-back's question can be given up on before its answer is in: the
// answer travels behind the utility's output, or the link is slower for a
// moment than the answers before. The operator who knows the menu has
// typed the key for the failure's pause and the next selection meanwhile.
// The answer still comes, and only the program may read it.
enum class Failure {
  ExitStatus,      // WCFILE ends with status 3
  MissingProgram,  // there is no WCFILE: the interpreter says so
  MissingHome,     // the home directory given at set-up does not exist
};

struct AnswerAfterItsWait {
  const char* name;
  Failure failure;
  test::PtyLink link;
  int listing_lines;  // what WCFILE writes before it fails
};

// The first answer in 300 ms, the take-back's in 1.5 s: a wait scaled to
// the first one runs out first.
const test::PtyLink kSlowerForAMoment{{300, 1500, 300}, 0};

const AnswerAfterItsWait kFailedUtility[] = {
    {"a 300 ms round trip, the take-back's answer 1.5 s late", Failure::ExitStatus, kSlowerForAMoment, 0},
    // About 6 KB: 6 s through the line, longer than the first answer allows for.
    {"a 9600 baud line, the answer behind a listing of 80 lines", Failure::ExitStatus, Paced(960), 80},
    // About 75 KB over ssh: the answer, 300 ms away, comes seconds late.
    {"a 300 ms round trip at 20 KB a second, the answer behind a listing of 1000 lines", Failure::ExitStatus,
     test::PtyLink{{300}, 20000}, 1000},
};
const AnswerAfterItsWait kMissingProgram = {"a missing utility, the answer 1.5 s late", Failure::MissingProgram,
                                            kSlowerForAMoment, 0};
const AnswerAfterItsWait kMissingHome = {"a missing home directory, the answer 1.5 s late", Failure::MissingHome,
                                         kSlowerForAMoment, 0};

// WCFILE (5) fails as the case says; WCDRAW (4) asks for a name and keeps
// the line it read; WCMODEM (6) says it runs and goes on until `done` exists.
struct FailureThenMoreBbs : BbsTree {
  explicit FailureThenMoreBbs(const AnswerAfterItsWait& c) : home(c.failure == Failure::MissingHome ? "NOPE" : "WC30") {
    if (c.failure == Failure::ExitStatus) {
      WriteExecutable(drive + "/WC30/WCFILE",
                      "#!/bin/sh\ni=0\nwhile [ $i -lt " + std::to_string(c.listing_lines) +
                          " ]; do echo \"file area $i: 214 files, 18 new, last upload 31-12-26 by the sysop\"; "
                          "i=$((i + 1)); done\nexit 3\n");
    }
    WriteExecutable(drive + "/WC30/WCDRAW",
                    "#!/bin/sh\nprintf 'name? '\nread line\necho \"[$line]\" > '" + marker + "'\n");
    WriteExecutable(drive + "/WC30/WCMODEM",
                    "#!/bin/sh\necho 'modem set-up'\nwhile [ ! -e '" + done + "' ]; do sleep 0.05; done\n");
  }
  std::string home;  // as answered at set-up
  std::string done = tmp.path() + "/done";
};

// The failed-utility cases with `more` after them.
std::vector<AnswerAfterItsWait> FailedUtilityAnd(std::initializer_list<AnswerAfterItsWait> more) {
  std::vector<AnswerAfterItsWait> cases(std::begin(kFailedUtility), std::end(kFailedUtility));
  cases.insert(cases.end(), more);
  return cases;
}

// Starts the program over the case's link with `environment`, answers the
// set-up with the case's home directory, chooses 5 at the menu and, once
// its failure is on the way, types `ahead`.
void FailAndTypeAhead(PtySession& pty, const AnswerAfterItsWait& c, const FailureThenMoreBbs& bbs,
                      const std::vector<std::string>& environment, std::string_view ahead) {
  pty.SetLink(c.link);
  pty.Start(environment);
  GoToMenu(pty, bbs.home);
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle();
  const std::size_t from = pty.output().size();
  pty.Type("5\r");
  // While a listing comes in, or once the take-back has asked.
  const std::string_view on_the_way = c.listing_lines > 0 ? std::string_view("file area 0:") : test::kCursorQuery;
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.output().find(on_the_way, from) != std::string::npos; }, kSlowLinkWaitMs))
      << pty.ScreenText();
  pty.Type(ahead);
}

TEST(CursorReport, AnAnswerGivenUpOnIsNeverTypedIntoAUtilityChosenAhead) {
  for (const AnswerAfterItsWait& c : FailedUtilityAnd({kMissingProgram})) {
    SCOPED_TRACE(c.name);
    FailureThenMoreBbs bbs(c);
    PtySession pty;
    FailAndTypeAhead(pty, c, bbs, bbs.Environment(), "k4\r");
    ASSERT_NO_FATAL_FAILURE(ExpectTheUtilityReadsOnlyWhatIsTyped(pty, bbs, 300));
  }
}

// A utility that reads nothing while the answer comes: the terminal's line
// mode echoes it after the utility's output.
TEST(CursorReport, AnAnswerGivenUpOnIsNeverEchoedByAUtilityChosenAhead) {
  for (const AnswerAfterItsWait& c : kFailedUtility) {
    SCOPED_TRACE(c.name);
    FailureThenMoreBbs bbs(c);
    PtySession pty;
    FailAndTypeAhead(pty, c, bbs, bbs.Environment(), "k6\r");
    ASSERT_TRUE(pty.WaitForOutput("modem set-up", kSlowLinkWaitMs)) << pty.ScreenText();
    const std::size_t from = pty.output().find("modem set-up");
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle(300);
    EXPECT_EQ(pty.output().find("^[[", from), std::string::npos) << "echoed on the screen\n" << pty.ScreenText();
    WriteFile(bbs.done, "done\n");
    ASSERT_TRUE(WaitForMenuAfter(pty, from, kSlowLinkWaitMs)) << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
}

TEST(CursorReport, AnAnswerGivenUpOnIsNeverTypedIntoAShellDropChosenAhead) {
  for (const AnswerAfterItsWait& c : FailedUtilityAnd({kMissingProgram, kMissingHome})) {
    SCOPED_TRACE(c.name);
    FailureThenMoreBbs bbs(c);
    PtySession pty;
    FailAndTypeAhead(pty, c, bbs, bbs.ShellDropEnvironment(), "k10\r");
    ASSERT_TRUE(pty.WaitForText("shell$", kSlowLinkWaitMs)) << pty.ScreenText();
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle(100);
    pty.Type("echo drop-ok > '" + bbs.marker + "'\r");
    EXPECT_TRUE(bbs.WaitForFile(pty, bbs.marker, kSlowLinkWaitMs)) << "the shell read the answer first\n"
                                                                   << pty.ScreenText();
    pty.Type("exit\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find("shell$") == std::string::npos; }))
        << pty.ScreenText();
    ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
    pty.Settle();
    ExitFromMenu(pty);
  }
}

// The end typed ahead too: the answer would be read by the operator's shell.
TEST(CursorReport, AnAnswerGivenUpOnIsNotLeftForTheShellAfterAnEndTypedAhead) {
  for (const AnswerAfterItsWait& c : FailedUtilityAnd({kMissingHome})) {
    SCOPED_TRACE(c.name);
    FailureThenMoreBbs bbs(c);
    PtySession pty;
    // At a shell's prompt, the shell still there after the program.
    pty.SetWrapper({"/bin/sh", "-c", "\"$0\" \"$@\"; echo \"[ended $?]\"; exec sleep 30"});
    FailAndTypeAhead(pty, c, bbs, bbs.Environment(), "k0\rk");  // the pause, the selection, the key for the exit screen
    ASSERT_TRUE(pty.WaitForOutput("[ended 0]", kSlowLinkWaitMs)) << pty.ScreenText();
    ASSERT_TRUE(AnswersDelivered(pty));
    pty.Settle(200);
    const std::string unread = pty.TakeUnreadInput();
    EXPECT_EQ(unread.find('R'), std::string::npos) << "left for the shell: " << unread;
    EXPECT_EQ(unread.find("\x1b["), std::string::npos) << "left for the shell: " << unread;
  }
}

// Once the answer given up on is in, the next failure asks again.
TEST(CursorReport, AfterAnAnswerGivenUpOnAndAUtilityChosenAheadTheTerminalIsAskedAgain) {
  const AnswerAfterItsWait& c = kFailedUtility[0];
  FailureThenMoreBbs bbs(c);
  PtySession pty;
  FailAndTypeAhead(pty, c, bbs, bbs.Environment(), "k4\r");
  ASSERT_TRUE(pty.WaitForOutput("name? ", kSlowLinkWaitMs)) << pty.ScreenText();
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle(300);
  pty.Type("yes\r");
  ASSERT_TRUE(bbs.WaitForFile(pty, bbs.marker)) << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  const std::size_t asked = QuestionsAsked(pty);
  pty.Type("5\r");
  ASSERT_TRUE(pty.WaitForText(kReturnToMenu)) << pty.ScreenText();
  EXPECT_GT(QuestionsAsked(pty), asked) << "the terminal was never asked again";
  ASSERT_TRUE(AnswersDelivered(pty));
  pty.Settle();
  pty.Type("k");
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.ScreenText().find(kReturnToMenu) == std::string::npos; }))
      << pty.ScreenText();
  ASSERT_TRUE(pty.WaitForText("Enter your selection...?")) << pty.ScreenText();
  pty.Settle();
  ExitFromMenu(pty);
}

}  // namespace
}  // namespace kx::e2e
