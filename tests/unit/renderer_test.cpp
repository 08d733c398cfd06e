// SPDX-License-Identifier: MIT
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
  EXPECT_EQ(again.rfind("\x1b[0;", 0), std::string::npos);    // not starting with a colour: a move comes first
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

// Hand-made capabilities, as the platform fills them from three kinds of
// terminfo entry.

// The Linux console's: 8 colours, clear homes the cursor, shapes by cvvis/cnorm.
TerminalCapabilities EightColours() {
  TerminalCapabilities caps;
  for (std::size_t i = 8; i < 16; ++i) caps.foreground[i].clear();
  caps.blink_off.clear();
  caps.erase_display.clear();
  caps.clear = "\x1b[H\x1b[J";
  caps.cursor_hide = "\x1b[?25l\x1b[?1c";
  caps.shape_normal = "\x1b[?25h\x1b[?0c";
  caps.shape_insert = "\x1b[?25h\x1b[?8c";
  caps.shape_default = caps.shape_normal;
  caps.shape_shows_cursor = true;
  return caps;
}

// A VT220's: no colours, bold, blink and reverse; civis/cnorm, no shapes.
TerminalCapabilities Monochrome() {
  TerminalCapabilities caps;
  for (std::string& p : caps.foreground) p.clear();
  for (std::string& p : caps.background) p.clear();
  caps.blink_off.clear();
  caps.shape_normal.clear();
  caps.shape_insert.clear();
  caps.shape_default.clear();
  return caps;
}

// A VT100's: no colours and no cursor visibility either.
TerminalCapabilities PlainVt100() {
  TerminalCapabilities caps = Monochrome();
  caps.cursor_hide.clear();
  caps.cursor_show.clear();
  return caps;
}

struct Painted {
  explicit Painted(TerminalCapabilities caps) : renderer(true, std::move(caps)) {
    renderer.SetTerminalSize(80, 25);
    screen.Clear();
    Frame();
  }
  std::string Frame(CursorState cursor = {}) {
    std::string out;
    renderer.Paint(screen.grid(), screen.TakeEvents(), cursor, out);
    return out;
  }
  // Paints `attrs` on row 1 from column 1 (glyphs a, b, c, ...); the
  // cursor is where the clear left it.
  std::string Row(std::initializer_list<std::uint8_t> attrs) {
    int col = 1;
    for (const std::uint8_t attr : attrs) {
      screen.grid().at(1, col) = Cell{static_cast<std::uint8_t>('a' + col - 1), attr, false};
      ++col;
    }
    return Frame();
  }
  console::Screen screen{80, 25};
  Renderer renderer;
};

TEST(PaintWithCapabilities, ColoursFollowWhatTheTerminalHas) {
  struct Case {
    const char* terminal;
    TerminalCapabilities caps;
    std::string sent;
  };
  const std::vector<Case> cases = {
      // Light red, red, blinking light green, light green.
      {"16 colours", {}, "\x1b[H\x1b[91ma\x1b[31mb\x1b[5;92mc\x1b[25md"},
      // Bright as bold; bold and blink go off only with a reset.
      {"8 colours", EightColours(), "\x1b[1;31ma\x1b[0;31;40mb\x1b[5;1;32mc\x1b[0;1;32;40md"},
      {"no colours", Monochrome(), "\x1b[H\x1b[1ma\x1b[0mb\x1b[5;1mc\x1b[0;1md"},
      {"NO_COLOR", WithoutColours({}), "\x1b[Hab\x1b[5mc\x1b[25md"},
  };
  for (const Case& c : cases) {
    Painted p(c.caps);
    EXPECT_EQ(p.Row({0x0C, 0x04, 0x8A, 0x0A}), c.sent) << c.terminal;
  }
}

TEST(PaintWithCapabilities, WithoutColoursABackgroundIsReverse) {
  Painted p(Monochrome());
  EXPECT_EQ(p.Row({0x70, 0x1F, 0x07}), "\x1b[H\x1b[7ma\x1b[1mb\x1b[0mc");
  // Where the terminal has no reverse, the background does not show at all.
  TerminalCapabilities no_reverse = Monochrome();
  no_reverse.reverse.clear();
  Painted q(no_reverse);
  EXPECT_EQ(q.Row({0x70, 0x07}), "\x1b[Hab");
}

TEST(PaintWithCapabilities, ATerminalWithoutSgrGetsNone) {
  TerminalCapabilities caps = PlainVt100();
  caps.sgr = false;
  caps.bold.clear();
  caps.blink.clear();
  caps.reverse.clear();
  Painted p(caps);
  EXPECT_EQ(p.Row({0x8C, 0x70, 0x07}), "\x1b[Habc");
  std::string out;
  p.renderer.Release(out);
  EXPECT_EQ(out, "");
}

TEST(PaintWithCapabilities, AClearThatHomesTheCursorNeedsNoMoveToTheFirstCell) {
  Painted p(EightColours());
  p.screen.Clear();
  p.screen.grid().at(1, 1) = Cell{'A', 0x07, false};
  EXPECT_EQ(p.Frame(), "\x1b[H\x1b[JA");
  Painted xterm({});
  xterm.screen.Clear();
  xterm.screen.grid().at(1, 1) = Cell{'A', 0x07, false};
  EXPECT_EQ(xterm.Frame(), "\x1b[2J\x1b[HA");
}

TEST(PaintWithCapabilities, CursorShapesAndVisibilityFollowWhatTheTerminalHas) {
  struct Case {
    const char* terminal;
    TerminalCapabilities caps;
    std::vector<std::string> sent;  // normal, insert, hidden, normal again, the release
  };
  const std::vector<Case> cases = {
      {"Ss", {}, {"\x1b[4 q\x1b[?25h", "\x1b[2 q", "\x1b[?25l", "\x1b[4 q\x1b[?25h", "\x1b[0m\x1b[0 q\x1b[?25h"}},
      // cvvis and cnorm show the cursor too; civis takes the shape with it.
      {"cvvis",
       EightColours(),
       {"\x1b[?25h\x1b[?0c", "\x1b[?25h\x1b[?8c", "\x1b[?25l\x1b[?1c", "\x1b[?25h\x1b[?0c",
        "\x1b[0m\x1b[?25h\x1b[?0c"}},
      {"no shapes", Monochrome(), {"\x1b[?25h", "", "\x1b[?25l", "\x1b[?25h", "\x1b[0m\x1b[?25h"}},
      {"no visibility", PlainVt100(), {"", "", "", "", "\x1b[0m"}},
  };
  for (const Case& c : cases) {
    Painted p(c.caps);
    const std::string move = "\x1b[3;4H";
    EXPECT_EQ(p.Frame({3, 4, CursorShape::Normal}), move + c.sent[0]) << c.terminal;
    EXPECT_EQ(p.Frame({3, 4, CursorShape::Insert}), c.sent[1]) << c.terminal;
    EXPECT_EQ(p.Frame({3, 4, CursorShape::Hidden}), c.sent[2]) << c.terminal;
    EXPECT_EQ(p.Frame({3, 4, CursorShape::Normal}), c.sent[3]) << c.terminal;
    std::string out;
    p.renderer.Release(out);
    EXPECT_EQ(out, c.sent[4]) << c.terminal;
  }
}

}  // namespace
}  // namespace kx::platform
