// SPDX-License-Identifier: MIT
#include "bench/screen_bytes.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/screens.hpp"
#include "platform/cp437.hpp"
#include "platform/failure.hpp"
#include "platform/renderer.hpp"
#include "support/fake_host.hpp"
#include "support/vterm_readback.hpp"

namespace kx::bench {

namespace {

// What the renderer sends to paint `screen` on a terminal its clear screen
// erased; `all_sent` gets the clear too.
std::size_t PaintFromCleared(const console::Screen& screen, std::string* all_sent) {
  // The terminal as the program's clear screen leaves it: erased in the
  // attribute of the screen's first cell, the pen set.
  platform::Renderer renderer(true);
  console::Screen cleared(screen.cols(), screen.rows());
  cleared.SetAttr(screen.grid().at(1, 1).attr);
  cleared.Clear();
  std::string out;
  renderer.Paint(cleared.grid(), cleared.TakeEvents(), {}, out);
  const std::size_t clear = out.size();
  platform::PaintEvents every_row;
  every_row.dirty_rows.set();
  renderer.Paint(screen.grid(), every_row, {}, out);
  if (all_sent) *all_sent = out;
  return out.size() - clear;
}

// The program asks where the cursor is once, with its first wait for a key:
// a screen sampled here is one of a run where that has been done.
void AskedAlready(test::Rig& h) {
  h.keys.Bytes("x");
  h.Services().keyboard.KeyWait();
}

// Runs one screen from a console that knows nothing of the terminal, until
// it waits for a key (the keys run out) or hands the terminal to a child.
// `before`, when given, is the screen that comes first (its answers in
// `keys`): it is painted, and the sample starts where it left the terminal.
ScreenSample Draw(const std::string& name, const std::function<void(system::Services&)>& draw,
                  std::vector<std::string> keys = {}, const std::function<void(system::Services&)>& before = {}) {
  test::Rig h;
  h.environment.entries = {"COMSPEC=/bench/COMMAND.COM"};
  system::Services& s = h.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  AskedAlready(h);
  for (std::string& k : keys) h.keys.Bytes(std::move(k));
  ScreenSample sample;
  sample.name = name;
  // The screen starts with the last scripted answer; what came before is another screen.
  std::size_t start = h.terminal.written.size();
  std::size_t taken = 0;
  const std::size_t answers = keys.size();
  if (before) {
    h.terminal.Start();  // in raw mode, as the program is: the hand-over that ends the screen paints it
    before(s);
    s.console.Flush();
    start = h.terminal.written.size();
    sample.start_cursor = test::CursorAfter(h.terminal.written, 25, 80);
  } else {
    h.keys.on_take = [&](const platform::InputEvent&) {
      if (++taken == answers) start = h.terminal.written.size();
    };
  }
  std::size_t end = std::string::npos;
  std::optional<console::Screen> at_launch;
  h.launcher.on_run = [&](const platform::LaunchRequest&) {
    end = h.terminal.written.size();
    at_launch = s.console.screen();  // the screen as the child finds it
    return platform::LaunchResult{};
  };
  try {
    draw(s);
  } catch (const platform::TerminalGone&) {
  } catch (const platform::NormalEnd&) {
  }
  sample.screen = at_launch ? *at_launch : s.console.screen();
  sample.program_bytes = (end == std::string::npos ? h.terminal.written.size() : end) - start;
  sample.paint_bytes = PaintFromCleared(sample.screen, &sample.paint_sent);
  return sample;
}

}  // namespace

std::vector<ScreenSample> DrawEveryScreen() {
  using app::Services;
  std::vector<ScreenSample> out;
  out.push_back(Draw("home directory question", [](Services& s) { app::RunSetupDialogue(s); }));
  out.push_back(Draw("drive question", [](Services& s) { app::RunSetupDialogue(s); }, {"WC30\r"}));
  out.push_back(Draw("title", app::ShowTitleScreen));
  out.push_back(Draw("about", app::ShowAboutScreen));
  out.push_back(Draw("main menu", [](Services& s) { app::ShowMainMenu(s); }));
  out.push_back(Draw("not available", app::ShowNotAvailable));
  // Selection 10 typed at the menu: the drop's clear leaves the cursor where the menu's answer left it.
  out.push_back(Draw("drop to DOS", app::DropToDos, {"10\r"}, [](Services& s) { app::ShowMainMenu(s); }));
  out.push_back(Draw("exit", [](Services& s) { app::ShowExitScreenAndEnd(s); }));
  return out;
}

// The least any painter can send without REP, along the paint order (row by
// row, left to right), from a terminal erased in the first cell's attribute
// with that attribute as its pen and the cursor where the erase left it (the
// erase does not move it: where the screen before left it):
//  - a cell needs painting when its glyph is not blank, or when it is blank
//    on a background other than the erased one;
//  - each painted cell costs its glyph's UTF-8 bytes;
//  - before it, the shortest SGR from the pen to what the cell shows: one
//    parameter for each of foreground (2 digits), background (2) and blink
//    (1 for 5, 2 for 25) that differs, or "0" and the parameters that then
//    differ from light grey on black, whichever is shorter; a blank needs
//    only its background;
//  - to reach the next painted cell from where the last one left the cursor:
//    nothing when it is the next cell on the row; otherwise the cheapest of
//    the shortest cursor move (CUP "ESC[r;cH" with the parts that are 1 left
//    out, CUF or CUB "ESC[nC" with n left out when 1), CR and as many LF as
//    rows down plus a CUF when not at column 1, LF alone when the column is
//    the same, or writing the blanks between (on the same row, when their
//    background is the pen's), whichever is fewest bytes.
// The program's renderer sends more only where it chooses a longer move or
// SGR than these; REP, which it never sends, is the only way below this.
namespace {

std::size_t Digits(int n) { return std::to_string(n).size(); }

struct Pen {
  int fg = 7;
  int bg = 0;
  bool blink = false;
};

Pen PenOf(std::uint8_t attr) { return Pen{attr & 0x0F, (attr >> 4) & 7, (attr & 0x80) != 0}; }

std::size_t SgrCost(const Pen& from, const Pen& to, bool blank) {
  auto params = [&](const Pen& base) {
    std::size_t bytes = 0;
    int count = 0;
    if (!blank && base.fg != to.fg) bytes += 2, ++count;
    if (base.bg != to.bg) bytes += 2, ++count;
    if (!blank && base.blink != to.blink) bytes += to.blink ? 1 : 2, ++count;
    return std::pair{bytes, count};
  };
  const auto [inc_bytes, inc_count] = params(from);
  if (inc_count == 0) return 0;
  const std::size_t incremental = 3 + inc_bytes + static_cast<std::size_t>(inc_count - 1);
  const auto [reset_bytes, reset_count] = params(Pen{});
  const std::size_t reset = 3 + 1 + reset_bytes + static_cast<std::size_t>(reset_count);
  return std::min(incremental, reset);
}

std::size_t CursorMoveCost(int from_row, int from_col, int row, int col) {
  const std::size_t cup = 3 + (row > 1 || col > 1 ? Digits(row) : 0) + (col > 1 ? 1 + Digits(col) : 0);
  std::size_t best = cup;
  auto horizontal = [](int from, int to) -> std::size_t {
    if (from == to) return 0;
    const int n = std::abs(to - from);
    return 3 + (n > 1 ? Digits(n) : 0);
  };
  if (row == from_row) {
    best = std::min(best, horizontal(from_col, col));
    best = std::min(best, 1 + horizontal(1, col));  // CR, then on
  } else if (row > from_row) {
    const std::size_t down = static_cast<std::size_t>(row - from_row);
    if (col == from_col && from_col <= 80) best = std::min(best, down);  // LF keeps the column
    best = std::min(best, 1 + down + horizontal(1, col));                // CR LF..., then on
  }
  return best;
}

}  // namespace

std::size_t LowerBoundBytes(const console::Screen& screen, std::pair<int, int> start_cursor) {
  const std::uint8_t erased = screen.grid().at(1, 1).attr;
  const int erased_bg = (erased >> 4) & 7;
  Pen pen = PenOf(erased);
  std::size_t bytes = 0;
  int at_row = start_cursor.first;
  int at_col = start_cursor.second;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) {
      const platform::Cell& cell = screen.grid().at(row, col);
      const bool blank = platform::IsBlankGlyph(cell.glyph);
      if (blank && ((cell.attr >> 4) & 7) == erased_bg) continue;
      if (row != at_row || col != at_col) {
        std::size_t move = CursorMoveCost(at_row, at_col, row, col);
        if (row == at_row && col > at_col) {
          bool same_bg = true;  // the blanks between can be written instead
          for (int c = at_col; c < col; ++c) same_bg = same_bg && ((screen.grid().at(row, c).attr >> 4) & 7) == pen.bg;
          if (same_bg) move = std::min(move, static_cast<std::size_t>(col - at_col));
        }
        bytes += move;
      }
      const Pen want = PenOf(cell.attr);
      bytes += SgrCost(pen, want, blank);
      if (blank) {
        pen.bg = want.bg;
      } else {
        pen = want;
      }
      bytes += platform::GlyphBytes(cell.glyph, true).size();
      at_row = row;
      at_col = col + 1;
    }
  }
  return bytes;
}

PromptBytes MeasurePromptBytes() {
  test::Rig h;
  system::Services& s = h.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  AskedAlready(h);
  const std::vector<std::string> script = {"5", "\x08", std::string(255, 'p'), "\x15", "5x\r"};
  for (const std::string& k : script) {
    h.keys.Bytes(k);
    h.keys.Pause();
  }
  std::vector<std::size_t> marks;
  PromptBytes result;
  h.keys.on_take = [&](const platform::InputEvent& e) {
    if (e.kind != platform::InputEvent::Kind::Bytes) return;
    if (marks.empty()) {
      // The menu is painted: painting it again must send nothing.
      const std::size_t before = h.terminal.written.size();
      s.console.Flush();
      result.identical_repaint = h.terminal.written.size() - before;
    }
    marks.push_back(h.terminal.written.size());
  };
  try {
    app::ShowMainMenu(s);
  } catch (const platform::TerminalGone&) {
  }
  marks.push_back(h.terminal.written.size());
  // What each key made the program send is what came before the next key was taken.
  result.one_character_echo = marks[1] - marks[0];
  result.paste_255 = marks[3] - marks[2];
  result.redo_sequence = marks[5] - marks[4];
  return result;
}

}  // namespace kx::bench
