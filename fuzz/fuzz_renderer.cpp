// SPDX-License-Identifier: MIT
// The painter, differentially: random console operations, forgets, scrolls
// and terminal sizes; after every flush the bytes sent so far, fed to
// libvterm, must show the grid cell by cell (glyph, background; foreground
// and blink on what is not blank).
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/text_console.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/vterm_readback.hpp"

namespace {

using kx::console::AfterItem;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(std::size_t most) {
    const std::size_t n = std::min<std::size_t>(Byte() % (most + 1), size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  kx::test::FakeInput keys;
  kx::test::FakeTerminal terminal{keys};
  kx::test::FixedClock clock;
  kx::console::TextConsole console{&terminal, nullptr, false, clock};
  console.TakeOver({80, 25}, std::pair{1, 1});

  VTerm* vt = vterm_new(terminal.size.rows, terminal.size.cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  std::size_t fed = 0;
  auto check = [&] {
    console.Flush();
    vterm_input_write(vt, terminal.written.data() + fed, terminal.written.size() - fed);
    fed = terminal.written.size();
    if (console.WindowTooSmall()) {
      // The window shows only the line that says so; the grid follows when it fits.
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      if (cell.chars[0] != 'K') std::abort();
      return;
    }
    const auto& grid = console.screen().grid();
    const std::string wrong = kx::test::GridDifference(screen, grid, std::min(grid.rows(), terminal.size.rows),
                                                       std::min(grid.cols(), terminal.size.cols), false);
    if (!wrong.empty()) std::abort();
  };

  for (int steps = 0; !in.empty() && steps < 64; ++steps) {
    try {
      switch (in.Byte() % 8) {
        case 0: console.SetColours(in.Byte() % 32, in.Byte() % 16); break;
        case 1: console.PrintItem(in.Text(100), static_cast<AfterItem>(in.Byte() % 3)); break;
        case 2: console.ClearScreen(); break;
        case 3: console.SetPosition(1 + in.Byte() % 25, 1 + in.Byte() % 80); break;
        case 4: console.LineEnd(); break;
        case 5: console.ForgetTerminal(); break;
        case 6:
          terminal.size = {20 + in.Byte() % 81, 5 + in.Byte() % 26};
          vterm_set_size(vt, terminal.size.rows, terminal.size.cols);
          console.Repaint();
          break;
        default: console.WriteText(in.Text(40)); break;
      }
    } catch (const kx::platform::Failure&) {
      // A console service given an argument outside its range: nothing changed.
    }
    check();
  }
  vterm_free(vt);
  return 0;
}
