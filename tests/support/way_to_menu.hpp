// SPDX-License-Identifier: MIT
// The way from the key pause to the main menu's prompt, shared by the
// end-to-end tests (which wait on the screen) and the benchmarks (which
// wait on the bytes).
#pragma once

#include <functional>
#include <string_view>

namespace kx::test {

// A key at the pause, the title and the about screen; after each, a text
// that only the next screen shows, and that reaches the terminal in one
// piece (no escape sequence inside it).
inline constexpr std::string_view kWayToMenu[] = {"Written and programmed by: Quillomar",
                                                  "KALDOREX was made for the use", "Enter your selection...?"};

// Types a key and waits for each text in turn; false as soon as one does
// not come.
inline bool PassToMenu(const std::function<void(std::string_view)>& type,
                       const std::function<bool(std::string_view)>& wait_for) {
  for (const std::string_view shown : kWayToMenu) {
    type("k");
    if (!wait_for(shown)) return false;
  }
  return true;
}

}  // namespace kx::test
