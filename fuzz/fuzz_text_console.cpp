// SPDX-License-Identifier: MIT
// Bytes with every control code into the text console: the print position
// stays on the screen and row 25 never scrolls.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/text_console.hpp"
#include "support/fake_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx;
  test::FixedClock clock;
  console::TextConsole out(nullptr, nullptr, false, clock);
  out.TakeOver({80, 25}, std::pair{1, 1});
  out.ClearScreen();
  out.screen().grid().at(25, 40) = platform::Cell{'M', 0x4E, false};
  std::size_t i = 0;
  while (i < size) {
    const std::size_t n = std::min<std::size_t>(size - i, 1 + data[i] % 90);
    const std::string_view text(reinterpret_cast<const char*>(data + i), n);
    switch (data[i] % 3) {
      case 0: out.WriteText(text); break;
      case 1: out.PrintItem(text, console::AfterItem::Zone); break;
      default: out.PrintItem(text, console::AfterItem::LineEnd); break;
    }
    i += n;
    if (out.row() < 1 || out.row() > 25 || out.col() < 1 || out.col() > 81) std::abort();
    const platform::Cell marker = out.screen().grid().at(25, 40);
    if (marker.glyph != 'M' || marker.attr != 0x4E) std::abort();
  }
  return 0;
}
