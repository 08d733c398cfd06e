// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "console/text_console.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/screen_fixture.hpp"

namespace kx::console {
namespace {

using test::RowText;

// Each test gets a fresh 80 by 25 console with the print position at row 1, column 1. Rows 1 to 24
// form the window that scrolls; row 25 stays outside it.
struct Console : ::testing::Test {
  Console() { out.TakeOver({80, 25}, std::pair{1, 1}); }
  // Declared before `out` because members are built in that order and the console is given this
  // clock. It keeps using it: a date set here later shows up in DateText().
  test::FixedClock clock;
  TextConsole out{nullptr, nullptr, false, clock};
  const Screen& screen() { return out.screen(); }
  // The column can be 81, one past the last cell, while a full row waits for its wrap.
  std::pair<int, int> pos() { return {out.row(), out.col()}; }
};

TEST_F(Console, FitRuleMovesALongTextToTheNextRowExceptAtColumnOne) {
  out.ClearScreen();
  out.PrintItem(std::string(70, 'a'), AfterItem::None);
  out.PrintItem(std::string(11, 'b'), AfterItem::None);  // one more than the 10 columns left
  EXPECT_EQ(RowText(screen(), 1), std::string(70, 'a'));
  EXPECT_EQ(RowText(screen(), 2), std::string(11, 'b'));

  out.ClearScreen();
  out.PrintItem(std::string(85, 'c'), AfterItem::None);  // at column 1: no line end, it wraps
  EXPECT_EQ(RowText(screen(), 1), std::string(80, 'c'));
  EXPECT_EQ(RowText(screen(), 2), "ccccc");
}

TEST_F(Console, ExactFillThenLineEndLeavesNoEmptyRow) {
  out.ClearScreen();
  out.PrintItem(std::string(70, 'a'), AfterItem::None);
  out.PrintItem(std::string(10, 'b'), AfterItem::None);  // exactly the room left
  EXPECT_EQ(pos(), std::pair(1, 81));                    // deferred wrap
  out.PrintItem("", AfterItem::None);                    // an empty item changes nothing
  EXPECT_EQ(pos(), std::pair(1, 81));
  out.PrintItem("", AfterItem::LineEnd);
  EXPECT_EQ(pos(), std::pair(2, 1));
  out.PrintItem(std::string(78, 'x'), AfterItem::LineEnd);
  EXPECT_EQ(pos(), std::pair(3, 1));
}

TEST_F(Console, AnEmptyItemAtTheWrapColumnOfTheLastRowTouchesNoCell) {
  for (const int row : {24, 25}) {
    out.ClearScreen();
    out.SetPosition(row, 1);
    out.PrintItem(std::string(80, 'z'), AfterItem::None);
    ASSERT_EQ(pos(), std::pair(row, 81));
    out.PrintItem("", AfterItem::None);  // the standard library's bounds checks catch a cell past the grid
    EXPECT_EQ(pos(), std::pair(row, 81));
  }
}

TEST_F(Console, SpacesThenTheLongNotAvailableLine) {
  out.ClearScreen();
  out.PrintItem(out.SpaceText(25), AfterItem::None);
  const std::string text = "    If you find something that I forgot to include, please NOTIFY me ASAP!";
  ASSERT_EQ(text.size(), 74u);
  out.PrintItem(text, AfterItem::LineEnd);
  EXPECT_EQ(RowText(screen(), 1), "");
  EXPECT_EQ(RowText(screen(), 2), text);
  EXPECT_EQ(pos(), std::pair(3, 1));
}

TEST_F(Console, LineEndOnTheBottomWindowRowScrollsAndKeepsRow25) {
  out.ClearScreen();
  for (int r = 1; r <= 24; ++r) out.PrintItem("row" + std::to_string(r), r < 24 ? AfterItem::LineEnd : AfterItem::None);
  out.screen().grid().at(25, 1).glyph = 'L';
  out.SetColours(4, 1);
  out.LineEnd();
  EXPECT_EQ(RowText(screen(), 1), "row2");
  EXPECT_EQ(RowText(screen(), 23), "row24");
  EXPECT_EQ(RowText(screen(), 24), "");
  EXPECT_EQ(screen().grid().at(24, 5).attr, 0x14);  // the new row takes the current attribute
  EXPECT_EQ(RowText(screen(), 25), "L");
  EXPECT_EQ(pos(), std::pair(24, 1));
}

TEST_F(Console, FullBottomRowScrollsOnlyWithTheNextCharacter) {
  out.ClearScreen();
  out.SetPosition(24, 1);
  out.PrintItem(std::string(80, 'z'), AfterItem::None);
  EXPECT_EQ(RowText(screen(), 24), std::string(80, 'z'));
  EXPECT_EQ(pos(), std::pair(24, 81));
  out.PrintItem("!", AfterItem::None);
  EXPECT_EQ(RowText(screen(), 23), std::string(80, 'z'));
  EXPECT_EQ(RowText(screen(), 24), "!");
  EXPECT_EQ(pos(), std::pair(24, 2));
}

TEST_F(Console, ZoneEnding) {
  struct Case {
    int start_col;
    int item_length;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {1, 26, {1, 29}},  // position 27: two spaces to the zone at 29
      {1, 0, {1, 15}},   // an empty item at column 1 goes to the next zone
      {1, 56, {2, 1}},   // at column 57 the zone ending is a line end
      {1, 13, {1, 15}},
  };
  for (const Case& c : cases) {
    out.ClearScreen();
    out.SetPosition(1, c.start_col);
    out.PrintItem(std::string(static_cast<std::size_t>(c.item_length), 'q'), AfterItem::Zone);
    EXPECT_EQ(pos(), c.expected) << "item of " << c.item_length;
  }
}

TEST_F(Console, ControlCodes) {
  struct Case {
    std::pair<int, int> start;
    std::uint8_t code;
    std::pair<int, int> expected;
  };
  // Tabs stop at 9, 17 and so on, always moving ahead. 0x1C and 0x1D cross row ends, (3,80) to
  // (4,1) and (3,1) to (2,80), but stay put at the window's corners, as 0x1E does on row 1 and
  // 0x1F on row 24.
  const Case cases[] = {
      {{3, 5}, 0x09, {3, 9}}, {{3, 9}, 0x09, {3, 17}}, {{3, 5}, 0x0B, {1, 1}},     {{3, 5}, 0x0D, {4, 1}},
      {{3, 5}, 0x0A, {4, 1}}, {{3, 80}, 0x1C, {4, 1}}, {{24, 80}, 0x1C, {24, 80}}, {{3, 1}, 0x1D, {2, 80}},
      {{1, 1}, 0x1D, {1, 1}}, {{1, 4}, 0x1E, {1, 4}},  {{24, 4}, 0x1F, {24, 4}},   {{3, 5}, 0x07, {3, 5}},
  };
  for (const Case& c : cases) {
    out.ClearScreen();
    out.SetPosition(c.start.first, c.start.second);
    out.WriteCharacter(c.code);
    EXPECT_EQ(pos(), c.expected) << "code " << int{c.code};
  }
  // 0x08 and 0x1B are glyphs, not actions.
  out.ClearScreen();
  out.WriteText("\x08\x1b");
  EXPECT_EQ(screen().grid().at(1, 1).glyph, 0x08);
  EXPECT_EQ(screen().grid().at(1, 2).glyph, 0x1B);
  // 0x0C blanks the window but not row 25.
  out.screen().grid().at(25, 3).glyph = 'k';
  out.WriteCharacter(0x0C);
  EXPECT_EQ(RowText(screen(), 1), "");
  EXPECT_EQ(RowText(screen(), 25), "  k");
}

TEST_F(Console, SetColoursAttributeFormulaAndRange) {
  struct Case {
    int fg;
    int bg;
    std::uint8_t attr;
  };
  // A foreground of 16 or more sets the top bit: 26 is 16 + 10, giving 0x80 + 0x0A = 0x8A. Only
  // three bits of the background are kept: 12 becomes 4, so 7 on 12 gives 0x47.
  const Case cases[] = {{14, 0, 0x0E}, {11, 0, 0x0B}, {1, 0, 0x01}, {26, 0, 0x8A},
                        {28, 0, 0x8C}, {0, 0, 0x00},  {7, 12, 0x47}};
  for (const Case& c : cases) {
    out.SetColours(c.fg, c.bg);
    EXPECT_EQ(screen().attr(), c.attr) << c.fg << "," << c.bg;
  }
  out.SetColours(12, 0);
  out.SetColours(std::nullopt, 1);  // a left-out number keeps its value
  EXPECT_EQ(screen().attr(), 0x1C);

  out.SetColours(26, 0);
  for (const auto& [fg, bg] : {std::pair{32, 0}, std::pair{7, 16}, std::pair{-1, 0}, std::pair{256, 0}}) {
    // Caught by hand because EXPECT_THROW would not look at the failure's number. Range checks
    // must come before any change, so the 0x8A set above survives each refused call.
    try {
      out.SetColours(fg, bg);
      ADD_FAILURE() << "no failure for " << fg << "," << bg;
    } catch (const platform::Failure& f) {
      EXPECT_EQ(platform::NumberOf(f.code()), 5);
    }
    EXPECT_EQ(screen().attr(), 0x8A) << "the attribute must stay";
  }
}

TEST_F(Console, ClearScreenSelectTextModeSpaceAndDateText) {
  out.SetColours(14, 0);
  out.PrintItem("hello", AfterItem::None);
  out.ClearScreen();
  EXPECT_EQ(pos(), std::pair(1, 1));
  EXPECT_EQ(screen().grid().at(25, 80).glyph, ' ');
  EXPECT_EQ(screen().grid().at(1, 1).attr & 0xF0, 0x00);  // a space on black

  out.PrintItem("ab", AfterItem::None);
  out.SelectTextMode(0);
  EXPECT_EQ(pos(), std::pair(1, 3));
  EXPECT_EQ(RowText(screen(), 1), "ab");
  EXPECT_THROW(out.SelectTextMode(1), platform::Failure);

  EXPECT_EQ(out.SpaceText(0), "");
  EXPECT_EQ(out.SpaceText(3), "   ");
  EXPECT_THROW(out.SpaceText(-1), platform::Failure);

  for (const auto& [date, text] : {std::pair{platform::LocalDate{2000, 1, 1}, "01-01-2000"},
                                   std::pair{platform::LocalDate{1999, 12, 31}, "12-31-1999"},
                                   std::pair{platform::LocalDate{2001, 3, 5}, "03-05-2001"}}) {
    clock.today = date;
    EXPECT_EQ(out.DateText(), text);
  }
}

TEST_F(Console, BoxDrawingBytesAreGlyphsNotControls) {
  out.ClearScreen();
  std::string text;
  for (int c = 0xB0; c <= 0xDF; ++c) text += static_cast<char>(c);
  out.PrintItem(text, AfterItem::None);
  EXPECT_EQ(pos(), std::pair(1, 49));
  EXPECT_EQ(screen().grid().at(1, 1).glyph, 0xB0);
  EXPECT_EQ(screen().grid().at(1, 48).glyph, 0xDF);
}

TEST_F(Console, AdoptConsolePositionOnRow25ScrollsTheWindow) {
  out.ClearScreen();
  out.PrintItem("top", AfterItem::LineEnd);
  out.AdoptConsolePosition(10, 5);
  EXPECT_EQ(pos(), std::pair(10, 5));
  out.AdoptConsolePosition(25, 7);
  EXPECT_EQ(pos(), std::pair(24, 1));
  EXPECT_EQ(RowText(screen(), 1), "");  // "top" scrolled away
}

TEST(ConsoleStart, SizesAndStartingCursor) {
  test::FixedClock clock;
  struct Case {
    platform::TerminalSize size;
    int cols;
    int rows;
  };
  const Case cases[] = {{{80, 25}, 80, 25}, {{40, 25}, 40, 25},  {{80, 43}, 80, 43}, {{80, 50}, 80, 50},
                        {{80, 24}, 80, 25}, {{132, 40}, 80, 25}, {{40, 30}, 40, 25}};
  for (const Case& c : cases) {
    TextConsole out(nullptr, nullptr, false, clock);
    out.TakeOver(c.size, std::pair{3, 4});
    EXPECT_EQ(out.screen().cols(), c.cols);
    EXPECT_EQ(out.screen().rows(), c.rows);
    EXPECT_EQ(std::pair(out.row(), out.col()), std::pair(3, 4));
  }
  // A cursor on the bottom row starts the print position one row up, and
  // the window scrolls at the first screen operation.
  TextConsole out(nullptr, nullptr, false, clock);
  out.TakeOver({80, 25}, std::pair{25, 1});
  EXPECT_EQ(out.row(), 24);
  out.screen().grid().at(24, 1) = platform::Cell{'s', 7, false};
  out.PrintItem("x", AfterItem::None);
  EXPECT_EQ(out.screen().grid().at(23, 1).glyph, 's');
  EXPECT_EQ(out.screen().grid().at(24, 1).glyph, 'x');
}

TEST(ConsoleStdout, BytesGoToStandardOutputWithCrLfAndOwnColumn) {
  test::FixedClock clock;
  test::FakeOutput output;
  TextConsole out(nullptr, &output, true, clock);
  out.TakeOver({80, 25}, std::nullopt);
  out.PrintItem(std::string(70, 'a'), AfterItem::None);
  out.PrintItem(std::string(11, 'b'), AfterItem::LineEnd);  // the fit rule uses the column count
  out.PrintItem("x\xDB", AfterItem::Zone);
  out.WriteCharacter('\n');
  out.PrintItem(std::string(100, 'w'), AfterItem::None);  // no wrapping on standard output
  EXPECT_EQ(output.writes, 0);  // all of it waits for a flush (before a read, a child or the end)
  out.Flush();
  EXPECT_EQ(output.writes, 1);
  EXPECT_EQ(output.written, std::string(70, 'a') + "\r\n" + std::string(11, 'b') + "\r\n" + "x\xDB" +
                                std::string(12, ' ') + "\r\n" + std::string(100, 'w'));
  EXPECT_EQ(RowText(out.screen(), 1), "");  // nothing on the screen
}

TEST(ConsoleStdout, LineEndsInsideATextEndItsRunsAndResetTheColumn) {
  struct Case {
    std::string_view text;
    std::string_view written;
    int column_after;
  };
  static constexpr Case kCases[] = {
      {"abc", "abc", 4},
      {"ab\rcd", "ab\r\ncd", 3},
      {"ab\ncd\n", "ab\r\ncd\r\n", 1},
      {"\r\n", "\r\n\r\n", 1},  // each of CR and LF is a line end of its own
      {"\xDB\xB0\n\x07x", "\xDB\xB0\r\n\x07x", 3},
  };
  for (const Case& c : kCases) {
    test::FixedClock clock;
    test::FakeOutput output;
    TextConsole out(nullptr, &output, true, clock);
    out.TakeOver({80, 25}, std::nullopt);
    out.WriteText(c.text);
    // The zone ending counts from the column the text left.
    out.PrintItem("", AfterItem::Zone);
    out.Flush();
    const int pad = 14 - ((c.column_after - 1) % 14);
    EXPECT_EQ(output.written, std::string(c.written) + std::string(static_cast<std::size_t>(pad), ' '))
        << testing::PrintToString(std::string(c.text));
  }
}

TEST(ConsoleStdout, WithATerminalAClearStillBlanksItsGridInTheColours) {
  test::FixedClock clock;
  test::FakeOutput output;
  test::FakeInput input;
  test::FakeTerminal terminal(input);
  TextConsole out(&terminal, &output, true, clock);
  out.TakeOver({80, 25}, std::pair{1, 1});
  out.screen().grid().at(10, 10) = platform::Cell{'s', 7, false};
  out.SetColours(14, 1);
  out.ClearScreen();
  out.SetLabelRow(true);
  EXPECT_EQ(out.screen().grid().at(10, 10), (platform::Cell{' ', 0x1E, false}));
  EXPECT_EQ(out.screen().grid().at(25, 1).glyph, '1');  // the label row is drawn on the terminal's grid
  out.PrintItem("text", AfterItem::LineEnd);
  out.Flush();
  EXPECT_EQ(output.written, "text\r\n");
}

}  // namespace
}  // namespace kx::console
