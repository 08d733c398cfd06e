#include "bench/screen_bytes.hpp"

#include <functional>
#include <optional>

#include "app/screens.hpp"
#include "platform/cp437.hpp"
#include "platform/failure.hpp"
#include "platform/renderer.hpp"
#include "support/fake_host.hpp"

namespace kx::bench {

namespace {

// Runs one screen from a console that knows nothing of the terminal, until
// it waits for a key (the keys run out) or hands the terminal to a child.
ScreenSample Draw(const std::string& name, const std::function<void(system::Services&)>& draw,
                  std::vector<std::string> keys = {}) {
  test::Rig h;
  h.environment.entries = {"COMSPEC=/bench/COMMAND.COM"};
  system::Services& s = h.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  for (std::string& k : keys) h.keys.Bytes(std::move(k));
  // The screen starts with the last scripted answer; what came before is another screen.
  std::size_t start = 0;
  std::size_t taken = 0;
  const std::size_t answers = keys.size();
  h.keys.on_take = [&](const platform::InputEvent&) {
    if (++taken == answers) start = h.terminal.written.size();
  };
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
  ScreenSample sample;
  sample.name = name;
  sample.screen = at_launch ? *at_launch : s.console.screen();
  sample.program_bytes = (end == std::string::npos ? h.terminal.written.size() : end) - start;
  sample.paint_bytes = PaintFromCleared(sample.screen);
  return sample;
}

bool Blank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 0xFF; }

}  // namespace

std::size_t PaintFromCleared(const console::Screen& screen) {
  // The terminal as the program's clear screen leaves it: erased in the
  // attribute of the screen's first cell, the pen set.
  platform::Renderer renderer(true);
  console::Screen cleared(screen.cols(), screen.rows());
  cleared.SetAttr(screen.grid().at(1, 1).attr);
  cleared.Clear();
  std::string out;
  renderer.Paint(cleared.grid(), cleared.TakeEvents(), {}, out);
  out.clear();
  platform::PaintEvents every_row;
  every_row.dirty_rows.set();
  renderer.Paint(screen.grid(), every_row, {}, out);
  return out.size();
}

std::vector<ScreenSample> DrawEveryScreen() {
  using app::Services;
  std::vector<ScreenSample> out;
  out.push_back(Draw("home directory question", [](Services& s) { app::RunSetupDialogue(s); }));
  out.push_back(Draw("drive question", [](Services& s) { app::RunSetupDialogue(s); }, {"WC30\r"}));
  out.push_back(Draw("title", app::ShowTitleScreen));
  out.push_back(Draw("about", app::ShowAboutScreen));
  out.push_back(Draw("main menu", [](Services& s) { app::ShowMainMenu(s); }));
  out.push_back(Draw("not available", app::ShowNotAvailable));
  out.push_back(Draw("drop to DOS", app::DropToDos));
  out.push_back(Draw("exit", [](Services& s) { app::ShowExitScreenAndEnd(s); }));
  return out;
}

std::size_t LowerBoundBytes(const console::Screen& screen) {
  std::size_t bytes = 0;
  std::uint8_t pen = 0x07;
  for (int row = 1; row <= screen.rows(); ++row) {
    int first = 0;
    int last = 0;
    for (int col = 1; col <= screen.cols(); ++col) {
      if (Blank(screen.grid().at(row, col).glyph)) continue;
      if (first == 0) first = col;
      last = col;
    }
    if (first == 0) continue;
    bytes += 3 + std::to_string(row).size() + (first > 1 ? 1 + std::to_string(first).size() : 0);  // ESC [ r ; c H
    for (int col = first; col <= last; ++col) {
      const platform::Cell& cell = screen.grid().at(row, col);
      bytes += platform::GlyphBytes(cell.glyph, true).size();
      if (!Blank(cell.glyph) && cell.attr != pen) {
        bytes += 5;  // ESC [ n n m: one colour parameter
        pen = cell.attr;
      }
    }
  }
  return bytes;
}

PromptBytes MeasurePromptBytes() {
  test::Rig h;
  system::Services& s = h.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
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
