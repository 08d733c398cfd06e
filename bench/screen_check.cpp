// Bytes fed to libvterm, read back against a grid: the check that a paint
// the byte figures count really shows the screen.
#include <vterm.h>

#include "bench/screen_bytes.hpp"
#include "platform/cp437.hpp"

namespace kx::bench {

namespace {

// Plays the bytes into a virtual terminal of the screen's size and compares its cells with the
// grid, stopping at the first cell that differs. The result names that cell and what differs in
// it, and is empty when the whole screen matches. The helpers bring both sides to the same terms:
// PC colour bits are put in ANSI order, and a colour that is not indexed becomes -1.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }
bool Blank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 0xFF; }
int Indexed(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

}  // namespace

std::string ScreenDifference(std::string_view bytes, const console::Screen& screen) {
  VTerm* vt = vterm_new(screen.rows(), screen.cols());
  vterm_set_utf8(vt, 1);
  VTermScreen* shown = vterm_obtain_screen(vt);
  vterm_screen_reset(shown, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string why;
  for (int row = 1; row <= screen.rows() && why.empty(); ++row) {
    for (int col = 1; col <= screen.cols() && why.empty(); ++col) {
      const platform::Cell& want = screen.grid().at(row, col);
      VTermScreenCell cell{};
      vterm_screen_get_cell(shown, VTermPos{row - 1, col - 1}, &cell);
      const std::string at = "row " + std::to_string(row) + " column " + std::to_string(col) + ": ";
      const int bg = Indexed(cell.bg);
      // The erased terminal's default background counts as black.
      if ((bg < 0 ? 0 : bg) != AnsiColour((want.attr >> 4) & 7)) why = at + "background";
      // A blank shows only its background, so its foreground and blink are not compared.
      if (Blank(want.glyph)) {
        if (cell.chars[0] != 0 && cell.chars[0] != ' ' && cell.chars[0] != 0xA0) why = at + "not blank";
        continue;
      }
      // Bit 3 marks the bright half and stays put while the low three bits are reordered: 14 is 8
      // + 6, and 6 becomes 3, so index 11 is expected.
      const int fg = want.attr & 0x0F;
      if (cell.chars[0] != static_cast<std::uint32_t>(platform::Cp437ToUnicode(want.glyph))) {
        why = at + "glyph";
      } else if (Indexed(cell.fg) != (fg & 8) + AnsiColour(fg & 7)) {
        why = at + "foreground";
      } else if (static_cast<bool>(cell.attrs.blink) != ((want.attr & 0x80) != 0)) {
        why = at + "blink";
      }
    }
  }
  vterm_free(vt);
  return why;
}

}  // namespace kx::bench
