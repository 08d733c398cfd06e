// SPDX-License-Identifier: MIT
// ncurses painting a grid on an erased xterm-256color terminal, for the
// byte comparison. Only the benchmarks link ncurses.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <vector>

#include "bench/screen_bytes.hpp"
#include "platform/cp437.hpp"

namespace kx::bench {

namespace {

bool IsBlank(const platform::Cell& cell) { return platform::IsBlankGlyph(cell.glyph); }

// How a run of blanks is painted: a blank shows only its background, so its
// foreground and blink are free. Either as the text before it in the paint
// order (nothing to change before the next text), or as the erased terminal
// (nothing to send where the erase already shows it).
enum class BlankColours { AsTextBefore, AsErased };

// The runs of blanks, each a row and its first and last column.
struct BlankRun {
  int row, first, last;
};

std::vector<BlankRun> BlankRuns(const console::Screen& screen) {
  std::vector<BlankRun> runs;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) {
      if (!IsBlank(screen.grid().at(row, col))) continue;
      const int first = col;
      while (col < screen.cols() && IsBlank(screen.grid().at(row, col + 1))) ++col;
      runs.push_back({row, first, col});
    }
  }
  return runs;
}

// An ncurses screen writing to a temporary file, erased in light grey on
// black as the program's screens are.
class Painter {
 public:
  explicit Painter(const console::Screen& screen) {
    std::setlocale(LC_ALL, "C.UTF-8");
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    term_ = newterm("xterm-256color", out_, in_);
    if (!term_) return;
    set_term(term_);
    start_color();
    resizeterm(screen.rows(), screen.cols());
    init_pair(1 + 7 * 8, 7, 0);
    bkgdset(COLOR_PAIR(1 + 7 * 8));
    erase();
    refresh();
  }
  ~Painter() {
    if (term_) {
      endwin();
      delscreen(term_);
    }
    std::fclose(out_);
    std::fclose(in_);
  }
  bool ok() const { return term_ != nullptr; }

  // Puts the cells in ncurses' picture, the blank runs coloured as `choices` says.
  void Put(const console::Screen& screen, const std::vector<BlankRun>& runs, const std::vector<BlankColours>& choices) {
    int fg = 7;
    bool blink = false;
    std::size_t run = 0;
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int col = 1; col <= screen.cols(); ++col) {
        const platform::Cell& cell = screen.grid().at(row, col);
        int cell_fg = fg;
        bool cell_blink = blink;
        if (!IsBlank(cell)) {
          fg = cell_fg = platform::AnsiColourOf(cell.attr & 0x0F);
          blink = cell_blink = (cell.attr & 0x80) != 0;
        } else {
          while (run < runs.size() && (runs[run].row < row || (runs[run].row == row && runs[run].last < col))) ++run;
          if (run < choices.size() && choices[run] == BlankColours::AsErased) {
            cell_fg = 7;
            cell_blink = false;
          }
        }
        PutCell(row, col, cell.glyph, cell_fg, platform::AnsiColourOf((cell.attr >> 4) & 0x07), cell_blink);
      }
    }
  }
  void PutCell(int row, int col, std::uint8_t glyph, int fg, int bg, bool blink) {
    const auto pair = static_cast<short>(1 + fg * 8 + bg);
    init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    const wchar_t text[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(glyph)), 0};
    cchar_t c;
    setcchar(&c, text, blink ? A_BLINK : A_NORMAL, pair, nullptr);
    mvadd_wch(row - 1, col - 1, &c);
  }
  // Sends the picture; the bytes that took.
  std::size_t Refresh() {
    std::fflush(out_);
    const long before = std::ftell(out_);
    refresh();
    std::fflush(out_);
    return static_cast<std::size_t>(std::ftell(out_) - before);
  }
  std::string AllSent() {
    std::fflush(out_);
    std::string all(static_cast<std::size_t>(std::ftell(out_)), '\0');
    std::rewind(out_);
    all.resize(std::fread(all.data(), 1, all.size(), out_));
    std::fseek(out_, 0, SEEK_END);
    return all;
  }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* term_ = nullptr;
};

std::size_t PaintBytes(const console::Screen& screen, const std::vector<BlankRun>& runs,
                       const std::vector<BlankColours>& choices, std::string* all_sent) {
  Painter painter(screen);
  if (!painter.ok()) return 0;
  painter.Put(screen, runs, choices);
  const std::size_t bytes = painter.Refresh();
  if (all_sent) *all_sent = painter.AllSent();
  return bytes;
}

// Each run of blanks in whichever colours make ncurses send the least, as
// an honest competitor would choose: run by run, the cheaper of the two.
std::vector<BlankColours> CheapestChoices(const console::Screen& screen, const std::vector<BlankRun>& runs) {
  std::vector<BlankColours> choices(runs.size(), BlankColours::AsTextBefore);
  std::size_t best = PaintBytes(screen, runs, choices, nullptr);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    choices[i] = BlankColours::AsErased;
    const std::size_t bytes = PaintBytes(screen, runs, choices, nullptr);
    if (bytes < best) {
      best = bytes;
    } else {
      choices[i] = BlankColours::AsTextBefore;
    }
  }
  return choices;
}

}  // namespace

std::size_t NcursesBytes(const console::Screen& screen, std::string* all_sent) {
  const std::vector<BlankRun> runs = BlankRuns(screen);
  return PaintBytes(screen, runs, CheapestChoices(screen, runs), all_sent);
}

}  // namespace kx::bench
