// SPDX-License-Identifier: MIT
#include "system/text_console_steps.hpp"

namespace kx::system {

// Where the child left the cursor becomes the print position; a terminal
// that does not say leaves the cursor hidden until the program places it.
void TextConsoleSteps::AskCursorPosition() {
  if (!AsksCursorPosition()) {
    console_.HideCursor();
    return;
  }
  if (const auto position = keyboard_.QueryCursorPosition()) {
    console_.AdoptConsolePosition(position->first, position->second);
  } else {
    console_.LoseCursor();
  }
}

}  // namespace kx::system
