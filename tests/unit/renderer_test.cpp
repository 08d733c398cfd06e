#include "platform/renderer.hpp"

#include <gtest/gtest.h>

#include "console/screen.hpp"

namespace kx::platform {
namespace {

struct Paint : ::testing::Test {
  Paint() { renderer.SetTerminalSize(80, 25); }
  std::string Frame(CursorState cursor = {}) {
    std::string out;
    renderer.Paint(screen.grid(), screen.TakeEvents(), cursor, out);
    return out;
  }
  console::Screen screen{80, 25};
  Renderer renderer{true};
};

TEST_F(Paint, ClearedScreenIsOneEraseThenIdenticalRepaintSendsNothing) {
  screen.Clear();
  const std::string first = Frame();
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Frame(), "");
}

TEST_F(Paint, OneChangedCellIsAMoveAndTheGlyph) {
  screen.Clear();
  Frame();
  screen.grid().at(5, 10) = Cell{'A', 0x07, false};
  EXPECT_EQ(Frame(), "\x1b[5;10HA");
  // The next cell just after the last one needs no move.
  screen.grid().at(5, 11) = Cell{'B', 0x07, false};
  EXPECT_EQ(Frame(), "B");
}

TEST_F(Paint, AMoveStraightDownIsLineFeedsWhereTheyAreShorter) {
  struct Case {
    int a_row, a_col;  // 'a' is painted here first: the cursor stands just after it
    int to_row, to_col;
    std::string move;
  };
  const Case cases[] = {
      {1, 79, 4, 80, "\n\n\n"},    // three rows down
      {2, 4, 4, 5, "\n\n"},         // the cursor's own column, further right
      {1, 1, 3, 1, "\r\n\n"},      // back to column 1 first
      {1, 1, 9, 1, "\x1b[9H"},       // a CR and eight line feeds would be longer
      {3, 1, 2, 1, "\x1b[2H"},       // up: never by line feeds
      {1, 4, 3, 6, "\x1b[3;6H"},     // another column
  };
  for (const Case& c : cases) {
    screen.Clear();
    Frame();
    screen.grid().at(c.a_row, c.a_col) = Cell{'a', 0x07, false};
    Frame();
    screen.grid().at(c.to_row, c.to_col) = Cell{'b', 0x07, false};
    EXPECT_EQ(Frame(), c.move + "b") << c.a_row << "," << c.a_col << " to " << c.to_row << "," << c.to_col;
  }
}

TEST_F(Paint, ColoursAreOneSgrPerChangeInPcToAnsiOrder) {
  screen.Clear();
  Frame();
  screen.grid().at(1, 1) = Cell{'a', 0x01, false};  // PC blue is ANSI 4
  screen.grid().at(1, 2) = Cell{'b', 0x01, false};
  screen.grid().at(1, 3) = Cell{'c', 0x0C, false};  // light red: bright ANSI 1
  screen.grid().at(1, 4) = Cell{'d', 0x8A, false};  // blinking light green
  screen.grid().at(1, 5) = Cell{'e', 0x47, false};  // light grey on red
  EXPECT_EQ(Frame(), "\x1b[H\x1b[34mab\x1b[91mc\x1b[5;92md\x1b[25;37;41me");
}

TEST_F(Paint, Cp437GlyphsGoOutAsUtf8OrAscii) {
  screen.Clear();
  Frame();
  screen.grid().at(1, 1) = Cell{0xC9, 0x07, false};
  screen.grid().at(1, 2) = Cell{0x01, 0x07, false};
  EXPECT_EQ(Frame(), "\x1b[H╔☺");

  Renderer ascii(false);
  ascii.SetTerminalSize(80, 25);
  std::string out;
  ascii.Paint(screen.grid(), {}, {}, out);
  EXPECT_EQ(out.find("╔"), std::string::npos);
  EXPECT_NE(out.find("+."), std::string::npos);
}

TEST_F(Paint, ForgetMakesTheNextPaintAssumeNothingButForeignCellsStayAlone) {
  screen.Clear();
  screen.grid().at(1, 1) = Cell{'x', 0x0E, false};
  Frame();
  renderer.Forget();
  const std::string again = Frame();
  EXPECT_NE(again.find('x'), std::string::npos);
  EXPECT_EQ(again.rfind("\x1b[0;", 0), std::string::npos);  // not starting with a colour: a move comes first
  EXPECT_NE(again.find("\x1b[0;93;40m"), std::string::npos);  // a full SGR: the pen is not known

  screen.MarkAllForeign();
  renderer.Forget();
  EXPECT_EQ(Frame(), "\x1b[?25l");  // what another program left is not painted over
  screen.grid().at(2, 2) = Cell{'n', 0x07, false};
  EXPECT_EQ(Frame(), "\x1b[2;2H\x1b[0;37;40mn");
}

TEST_F(Paint, WindowScrollIsSentAsATerminalScroll) {
  screen.Clear();
  for (int r = 1; r <= 24; ++r) screen.grid().at(r, 1) = Cell{static_cast<std::uint8_t>('A' + r), 0x07, false};
  Frame();
  screen.SetPosition(24, 1);
  screen.LineEnd();
  const std::string out = Frame();
  EXPECT_EQ(out, "\x1b[1;24r\x1b[S\x1b[r");
}

TEST_F(Paint, CursorShapesAndVisibility) {
  screen.Clear();
  Frame();
  EXPECT_EQ(Frame({3, 4, CursorShape::Normal}), "\x1b[3;4H\x1b[4 q\x1b[?25h");
  EXPECT_EQ(Frame({3, 4, CursorShape::Insert}), "\x1b[2 q");
  EXPECT_EQ(Frame({3, 4, CursorShape::Hidden}), "\x1b[?25l");
}

TEST_F(Paint, FullScreenOfColouredBoxDrawingSendsEachGlyphOnce) {
  screen.Clear();
  Frame();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      screen.grid().at(r, c) = Cell{0xCD, static_cast<std::uint8_t>(r % 2 ? 0x0B : 0x09), false};
    }
  }
  const std::string out = Frame();
  // 2,000 glyphs of 3 bytes, one SGR a row, one move a row.
  EXPECT_LT(out.size(), 2000u * 3 + 25 * 12);
  EXPECT_GE(out.size(), 2000u * 3);
}

}  // namespace
}  // namespace kx::platform
