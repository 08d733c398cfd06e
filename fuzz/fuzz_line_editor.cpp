// SPDX-License-Identifier: MIT
// Keystrokes into the line editor on the screen: the answer never passes
// 255 characters, the cursor stays within it, the print position on the screen.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/keyboard.hpp"
#include "console/prompts.hpp"
#include "support/fake_host.hpp"
#include "platform/failure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx;
  if (size == 0) return 0;
  test::FixedClock clock;
  // The bytes arrive in reads of 1 to 5, as the first byte chooses.
  test::FakeInput keys;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t step = 1 + data[0] % 5;
  for (std::size_t i = 0; i < bytes.size(); i += step) keys.Bytes(std::string(bytes.substr(i, step)));
  console::TextConsole out(nullptr, nullptr, false, clock);
  out.TakeOver({80, 25}, std::pair{1 + data[0] % 25, 1 + data[0] % 80});
  console::Keyboard keyboard(out, keys, true, nullptr);
  console::Prompts prompts(out, keyboard, {[](kx::platform::FailureCode) { return std::string("message"); }, "redo"});
  for (int answers = 0; answers < 64; ++answers) {
    try {
      const std::string line = prompts.EditAnswer();
      if (line.size() > 255) std::abort();
      out.LineEnd();
    } catch (const platform::BreakRequested&) {
    } catch (const platform::Failure& f) {
      if (kx::platform::NumberOf(f.code()) != 62) std::abort();
      break;
    }
    if (out.row() < 1 || out.row() > 25 || out.col() < 1 || out.col() > 81) std::abort();
  }
  return 0;
}
