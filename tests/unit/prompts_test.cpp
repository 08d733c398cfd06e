// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "console/keyboard.hpp"
#include "console/prompts.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/screen_fixture.hpp"
#include "system/messages.hpp"
#include "system/phrases.hpp"

namespace kx::console {
namespace {

using test::RowText;
namespace keys = test::keys;

// Drives the prompts with scripted keys and a recording terminal. The cursor position is given to
// TakeOver and the screen is cleared, so a test starts on a blank 80 by 25 screen at row 1, column
// 1.
struct Prompt : ::testing::Test {
  Prompt() {
    out.TakeOver({80, 25}, std::pair{1, 1});
    out.ClearScreen();
  }
  // Row first, then column, both counted from 1.
  std::pair<int, int> pos() { return {out.row(), out.col()}; }
  const Screen& screen() { return out.screen(); }

  // The order of these members matters: they are built from top to bottom, and the console refers
  // to the clock and terminal, the keyboard to the console, and the prompts to both.
  test::FixedClock clock;
  test::FakeInput keys_in;
  test::FakeTerminal terminal{keys_in};
  test::FakeInput stdin_bytes;
  TextConsole out{&terminal, nullptr, false, clock};
  Keyboard keyboard{out, keys_in, false, &keys_in};
  Prompts prompts{out, keyboard, system::PromptTexts()};
};

// The refused answer stays on row 1. The redo leaves a blank row, prints its message and asks
// again on a new row, and the second answer comes back without its outer blanks.
TEST_F(Prompt, LinePromptRedoesAnAnswerWithAComma) {
  keys_in.Bytes("WC30,X\r");
  keys_in.Bytes("  WC30  \r");
  EXPECT_EQ(prompts.LinePrompt("Dir: ", false), "WC30");
  EXPECT_EQ(RowText(screen(), 1), "Dir: WC30,X");
  EXPECT_EQ(RowText(screen(), 2), "");
  EXPECT_EQ(RowText(screen(), 3), "Redo from start");
  // The blanks typed before WC30 are echoed as typed; trimming touches the returned text, not the
  // screen.
  EXPECT_EQ(RowText(screen(), 4), "Dir:   WC30");
  EXPECT_EQ(pos(), std::pair(5, 1));
}

// A refused number is asked for again until one is accepted, so each script ends in a 7 that lets
// NumberPrompt return.
TEST_F(Prompt, NumberPromptAnswersAndTheirRedoSequences) {
  struct Case {
    const char* answer;
    std::vector<std::string> rows;
  };
  // Overflow and Type mismatch get a row of their own above "Redo from start"; an answer that is
  // no number at all goes straight to the redo, one row shorter.
  const Case cases[] = {
      {"1E39", {"Sel? 1E39", "", "Overflow", "Redo from start", "Sel? 7"}},
      {"1.5%", {"Sel? 1.5%", "", "Type mismatch", "Redo from start", "Sel? 7"}},
      {"5x", {"Sel? 5x", "", "Redo from start", "Sel? 7"}},
  };
  for (const Case& c : cases) {
    // The rows below are counted from the top, so the last case's text must be gone first.
    out.ClearScreen();
    keys_in.Bytes(std::string(c.answer) + "\r7\r");
    EXPECT_EQ(prompts.NumberPrompt("Sel", true), 7.0f) << c.answer;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(RowText(screen(), static_cast<int>(r) + 1), c.rows[r]) << c.answer << " row " << r + 1;
    }
  }
  // A bare Enter is a valid answer worth 0 and causes no redo.
  keys_in.Bytes("\r");
  EXPECT_EQ(prompts.NumberPrompt("Sel", true), 0.0f);
}

// The 70-column prompt leaves room for 10 of the 100 characters on row 1; 80 fill row 2 and 10 go
// to row 3. Home brings the cursor back to row 1, so Enter ends on row 2, on top of the echoed
// answer.
TEST_F(Prompt, TheEchoWrapsAndEnterMovesBelowTheCursorsRow) {
  keys_in.Bytes(std::string(100, 'w'));
  keys_in.Bytes(keys::kHome);
  keys_in.Bytes(keys::kEnter);
  EXPECT_EQ(prompts.LinePrompt(std::string(70, 'p'), false), std::string(100, 'w'));
  EXPECT_EQ(RowText(screen(), 1), std::string(70, 'p') + std::string(10, 'w'));
  EXPECT_EQ(RowText(screen(), 2), std::string(80, 'w'));
  EXPECT_EQ(RowText(screen(), 3), std::string(10, 'w'));
  // Enter was pressed with the cursor on row 1: the line end goes to row 2.
  EXPECT_EQ(pos(), std::pair(2, 1));
}

// Del at the start shifts five characters left. If the freed last cell were not blanked, the row
// would read "> bcdeff".
TEST_F(Prompt, DeletingRedrawsTheRestAndBlanksTheFreedCell) {
  keys_in.Bytes("abcdef");
  keys_in.Bytes(keys::kHome);
  keys_in.Bytes(keys::kDel);
  keys_in.Bytes(keys::kEnter);
  EXPECT_EQ(prompts.LinePrompt("> ", false), "bcdef");
  EXPECT_EQ(RowText(screen(), 1), "> bcdef");
}

// The shapes must come in the order underline, block, underline: normal typing, Ins, then Left,
// which ends insert mode.
TEST_F(Prompt, CursorShapeFollowsInsertMode) {
  keys_in.Bytes("a");
  keys_in.Bytes(keys::kIns);
  keys_in.Bytes("b");
  keys_in.Bytes(keys::kLeft);
  keys_in.Bytes(keys::kEnter);
  // Drops what the setup may have written, so that the sequences found below come from this
  // prompt.
  terminal.written.clear();
  prompts.LinePrompt("", false);
  out.Flush();
  const std::string& w = terminal.written;
  const auto underline = w.find("\x1b[4 q");
  const auto block = w.find("\x1b[2 q");
  ASSERT_NE(underline, std::string::npos);
  ASSERT_NE(block, std::string::npos);
  EXPECT_LT(underline, block);
  // The search starts at the block shape, because the first underline would satisfy a search from
  // the beginning.
  EXPECT_NE(w.find("\x1b[4 q", block), std::string::npos);  // Left turned insert off again
  EXPECT_NE(w.rfind("\x1b[?25l"), std::string::npos);       // hidden when the line is done
}

TEST_F(Prompt, EchoOfOneCharacterIsAFewBytes) {
  out.PrintItem("Enter your selection...? ", AfterItem::None);
  keys_in.Bytes("5");
  keys_in.Bytes(keys::kEnter);
  std::size_t echo_bytes = 0;
  std::size_t before = 0;
  // Measure the bytes written between the prompt's first paint and Enter.
  out.Flush();
  before = terminal.written.size();
  prompts.EditAnswer();
  echo_bytes = terminal.written.size() - before;
  // The cursor shown (move, shape, show) once, then "5" with no move.
  EXPECT_LE(echo_bytes, 32u);
  const std::string tail = terminal.written.substr(before);
  EXPECT_NE(tail.find("5"), std::string::npos);
}

TEST_F(Prompt, APastedLineIsPaintedInFewBytes) {
  keys_in.Bytes(std::string(255, 'p'));
  keys_in.Bytes(keys::kEnter);
  out.Flush();
  const std::size_t before = terminal.written.size();
  prompts.EditAnswer();
  // The limit is 280 + 64 = 344 bytes in integer arithmetic, which leaves 89 for moves and cursor
  // sequences beside the 255 glyphs.
  EXPECT_LE(terminal.written.size() - before, 255u * 11 / 10 + 64);
}

// The answer holds at most 255 characters. After 250 there is room for five, yet none of the nine
// is taken: a batch goes in whole or not at all.
TEST_F(Prompt, ABatchThatWouldOverflowIsRefusedWholeWithOneBell) {
  keys_in.Bytes(std::string(250, 'a'));
  keys_in.Bytes(keys::kEnd);   // an editing key: what is batched is placed first
  keys_in.Bytes("bcdefghij");  // nine more in one batch: refused
  keys_in.Bytes(keys::kEnter);
  terminal.written.clear();
  EXPECT_EQ(prompts.EditAnswer(), std::string(250, 'a'));
  EXPECT_EQ(std::count(terminal.written.begin(), terminal.written.end(), '\a'), 1);
}

// Each Bytes call stands for one read. The 7000 refused characters would ring many times if the
// bell went by batch or by character.
TEST_F(Prompt, APasteIntoAFullLineRingsOncePerRead) {
  keys_in.Bytes(std::string(255, 'a'));
  keys_in.Bytes(std::string(4000, 'b'));  // one read: one bell, not one a batch
  keys_in.Bytes(std::string(3000, 'c'));  // another read: one more
  keys_in.Bytes(keys::kEnter);
  terminal.written.clear();
  EXPECT_EQ(prompts.EditAnswer(), std::string(255, 'a'));
  EXPECT_EQ(std::count(terminal.written.begin(), terminal.written.end(), '\a'), 2);
}

// Ctrl+T is a toggle: the first press puts the labels on row 25, where ClearScreen leaves them,
// and the second blanks that row. The labels start eight columns apart.
TEST_F(Prompt, CtrlTShowsTheLabelRowAndClearScreenKeepsIt) {
  keys_in.Bytes(keys::kCtrlT);
  keys_in.Bytes(keys::kEnter);
  prompts.EditAnswer();
  const std::string labels = "1       2       3       4       5       6       7       8       9       10";
  EXPECT_EQ(RowText(screen(), 25), labels);
  out.ClearScreen();
  EXPECT_EQ(RowText(screen(), 25), labels);
  keys_in.Bytes(keys::kCtrlT);
  keys_in.Bytes(keys::kEnter);
  prompts.EditAnswer();
  EXPECT_EQ(RowText(screen(), 25), "");
}

// Home had put the cursor on column 3. The break moves it past the prompt and the answer, 2 + 3 +
// 1 = column 6, so that text printed next does not overwrite what was typed.
TEST_F(Prompt, BreakLeavesTheCursorAtTheEndOfTheAnswer) {
  keys_in.Bytes("abc");
  keys_in.Bytes(keys::kHome);
  keys_in.Bytes(keys::kCtrlC);
  EXPECT_THROW(prompts.LinePrompt("? ", false), platform::BreakRequested);
  EXPECT_EQ(pos(), std::pair(1, 6));
  EXPECT_EQ(RowText(screen(), 1), "? abc");
}

// The same event has two outcomes, decided by who reads it: KeyWait drops it and waits on, while
// EditAnswer throws.
TEST_F(Prompt, SigintIsCtrlBreakAtAPromptButIgnoredByTheKeyWait) {
  keys_in.Event(platform::InputEvent::Kind::Interrupt);
  keys_in.Bytes("k");
  keyboard.KeyWait();  // the break is dropped, "k" ends the wait
  // An empty script shows that the wait took both the interrupt and the key.
  EXPECT_TRUE(keys_in.empty());
  keys_in.Event(platform::InputEvent::Kind::Interrupt);
  EXPECT_THROW(prompts.EditAnswer(), platform::BreakRequested);
}

TEST_F(Prompt, AResizeRepaintsEverythingFromAnErasedTerminal) {
  out.PrintItem("kept", AfterItem::None);
  out.Flush();
  terminal.written.clear();
  terminal.size = {100, 30};
  keys_in.Event(platform::InputEvent::Kind::WindowChanged);
  keys_in.Bytes("k");
  keyboard.KeyWait();
  const std::string& w = terminal.written;
  const std::size_t erase = w.find("\x1b[2J");
  ASSERT_NE(erase, std::string::npos);
  EXPECT_NE(w.find("kept", erase), std::string::npos);
  EXPECT_EQ(RowText(screen(), 1), "kept");
}

TEST_F(Prompt, KeyPollAndKeyWait) {
  EXPECT_EQ(keyboard.KeyPoll(), "");
  keys_in.Bytes(keys::kF1);
  // An extended key comes as two characters, NUL and a second one. The length is given because the
  // literal starts with NUL and would otherwise make an empty string.
  EXPECT_EQ(keyboard.KeyPoll(), std::string("\0;", 2));
  keys_in.Bytes("\x03");
  EXPECT_EQ(keyboard.KeyPoll(), "\x03");  // Ctrl+C is a key here
  keys_in.Bytes("xy");
  keyboard.KeyWait();
  EXPECT_EQ(keyboard.KeyPoll(), "y");  // the wait took exactly one key
}

// The same prompts with input from a redirected stream and neither terminal nor output attached.
// The console still keeps its screen cells, so echo can be checked there.
struct RedirectedPrompt : ::testing::Test {
  RedirectedPrompt() {
    out.TakeOver({80, 25}, std::pair{1, 1});
    out.ClearScreen();
  }
  test::FixedClock clock;
  test::FakeInput stdin_bytes;
  TextConsole out{nullptr, nullptr, false, clock};
  Keyboard keyboard{out, stdin_bytes, true, nullptr};
  Prompts prompts{out, keyboard, system::PromptTexts()};
};

TEST_F(RedirectedPrompt, LineEndsAndEndOfInput) {
  // Three line ends in one script: CR LF, a lone LF and a lone CR. Each must end exactly one
  // answer.
  stdin_bytes.Bytes("WC30\r\nC:\n5\r");
  stdin_bytes.Event(platform::InputEvent::Kind::EndOfInput);
  EXPECT_EQ(prompts.LinePrompt("a: ", false), "WC30");
  EXPECT_EQ(prompts.LinePrompt("b: ", false), "C:");  // the LF after CR was not an empty answer
  EXPECT_EQ(prompts.NumberPrompt("c", true), 5.0f);
  EXPECT_EQ(RowText(out.screen(), 1), "a: WC30");  // still echoed on the screen
  try {
    prompts.LinePrompt("d: ", false);
    // Without this line the test would pass if LinePrompt simply returned.
    ADD_FAILURE() << "no failure at the end of input";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(platform::NumberOf(f.code()), 62);
  }
  // The end of input is a run-time error (62) at a prompt but a quiet end of the program for a key
  // poll. The input stays at its end after the prompt has met it.
  EXPECT_THROW(keyboard.KeyPoll(), platform::NormalEnd);
}

}  // namespace
}  // namespace kx::console
