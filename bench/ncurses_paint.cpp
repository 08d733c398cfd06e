// ncurses painting a grid on an erased xterm-256color terminal, for the
// byte comparison. Only the benchmarks link ncurses.
#include <curses.h>

#include <clocale>
#include <cstdio>

#include "bench/screen_bytes.hpp"
#include "platform/cp437.hpp"

namespace kx::bench {

std::size_t NcursesBytes(const console::Screen& screen, std::string* all_sent) {
  std::setlocale(LC_ALL, "C.UTF-8");
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* term = newterm("xterm-256color", out, in);
  if (!term) return 0;
  set_term(term);
  start_color();
  resizeterm(screen.rows(), screen.cols());
  // Erased in light grey on black, as the program's screens are.
  init_pair(1 + 7 * 8, 7, 0);
  bkgdset(COLOR_PAIR(1 + 7 * 8));
  erase();
  refresh();
  std::fflush(out);
  const long before = std::ftell(out);
  // The PC's colour numbers in the ANSI order the terminal uses.
  auto ansi = [](int pc) { return (((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)) + (pc & 8); };
  // A blank shows only its background: it gets the foreground and blink of
  // the text before it in the paint order, which costs ncurses nothing to
  // keep (the cheapest choice for it, as the program's painter makes too).
  int fg = 7;
  bool blink = false;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) {
      const platform::Cell& cell = screen.grid().at(row, col);
      const bool blank = cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 0xFF;
      if (!blank) {
        fg = ansi(cell.attr & 0x0F);
        blink = (cell.attr & 0x80) != 0;
      }
      const int bg = ansi((cell.attr >> 4) & 0x07);
      const auto pair = static_cast<short>(1 + fg * 8 + bg);
      init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
      const wchar_t text[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell.glyph)), 0};
      cchar_t c;
      setcchar(&c, text, blink ? A_BLINK : A_NORMAL, pair, nullptr);
      mvadd_wch(row - 1, col - 1, &c);
    }
  }
  refresh();
  std::fflush(out);
  const long after = std::ftell(out);
  endwin();
  delscreen(term);
  if (all_sent) {
    all_sent->assign(static_cast<std::size_t>(after), '\0');
    std::rewind(out);
    const std::size_t got = std::fread(all_sent->data(), 1, all_sent->size(), out);
    all_sent->resize(got);
  }
  std::fclose(out);
  std::fclose(in);
  return static_cast<std::size_t>(after - before);
}

}  // namespace kx::bench
