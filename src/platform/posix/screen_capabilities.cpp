// SPDX-License-Identifier: MIT
#include "platform/posix/screen_capabilities.hpp"

#include <cstdlib>
#include <optional>

#include "platform/posix/host_facts.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/visible_text.hpp"

namespace kx::platform {

TerminalCapabilities ScreenCapabilities(StandardOutput& standard_error) {
  const char* term = std::getenv("TERM");
  std::optional<TerminalCapabilities> caps = ReadTerminfo(term);
  if (!caps) {
    caps.emplace();
    if (term && *term) {
      standard_error.Write("kaldorex: TERM=" + VisibleText(term) +
                           " has no terminfo entry; sending xterm's sequences\n");
    }
  }
  return ColoursWanted() ? *caps : WithoutColours(*caps);
}

}  // namespace kx::platform
