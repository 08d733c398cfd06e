// SPDX-License-Identifier: MIT
#include "platform/terminal_capabilities.hpp"

#include <string_view>

#include "platform/escape_sequences.hpp"

namespace kx::platform {

namespace {

// One step of the child reset: the entry's own string, whether the entry
// shows the terminal has the thing at all, and the xterm form, sent to a
// VT100-class terminal, or to any (`every_terminal`).
struct ResetPart {
  std::string TerminalCapabilities::*own;
  bool TerminalCapabilities::*possible;
  std::string_view fallback;
  bool every_terminal = false;
};

constexpr ResetPart kResetParts[] = {
    {&TerminalCapabilities::exit_alternate, nullptr, escape::kAlternateScreenOff},
    {nullptr, nullptr, escape::kMouseReportsOff},
    {&TerminalCapabilities::bracketed_paste_off, nullptr, escape::kBracketedPasteOff},
    {&TerminalCapabilities::keys_normal, nullptr, escape::kKeysNormal},
    {&TerminalCapabilities::cursor_shown, &TerminalCapabilities::has_cursor_hiding, escape::kCursorShow},
    {&TerminalCapabilities::scroll_region_reset, &TerminalCapabilities::has_scroll_region, escape::kScrollRegionReset},
    {nullptr, nullptr, escape::kOriginModeOff},
    {&TerminalCapabilities::autowrap_on, &TerminalCapabilities::has_autowrap, escape::kAutowrapOn},
    {&TerminalCapabilities::insert_off, nullptr, escape::kInsertModeOff},
    {nullptr, nullptr, escape::kG0Ascii},
    {nullptr, nullptr, escape::kShiftIn, true},
    {&TerminalCapabilities::attributes_off, nullptr, escape::kSgrReset},
};

}  // namespace

// Works on its own copy, so the caller's capabilities keep their colours.
TerminalCapabilities WithoutColours(TerminalCapabilities caps) {
  for (std::string& p : caps.foreground) p.clear();
  for (std::string& p : caps.background) p.clear();
  caps.bold.clear();
  caps.reverse.clear();
  return caps;
}

std::string HandBackSequence(const TerminalCapabilities& caps) {
  std::string out;
  if (caps.sgr) out += escape::kSgrReset;
  out += caps.shape_default;
  // cnorm as the default shape shows the cursor already.
  if (!caps.shape_shows_cursor || caps.shape_default.empty()) out += caps.cursor_show;
  return out;
}

std::string ChildResetSequence(const TerminalCapabilities& caps) {
  std::string out;
  for (const ResetPart& part : kResetParts) {
    if (part.own && !(caps.*part.own).empty()) {
      out += caps.*part.own;
    } else if (part.every_terminal || (caps.vt100_class && (!part.possible || caps.*part.possible))) {
      out += part.fallback;
    }
  }
  return out;
}

}  // namespace kx::platform
