// SPDX-License-Identifier: MIT
#include "platform/posix/terminfo.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/escape_sequences.hpp"

// Last: its macros are named after the capabilities.
#include <term.h>

namespace kx::platform {

namespace {

// libtinfo reads the terminfo entry through a 32 KB buffer on the stack.
// Once its call has returned, the pages that buffer touched lie below the
// stack's live frames and are never used again, yet they would stay the
// process's own for the whole run: given back, they are zero pages again if
// the stack ever grows that far. A page of margin below this frame covers
// the call itself (a signal's frame goes below the stack pointer only once
// the call has returned). The frame's own address, not a local's: under
// AddressSanitizer a local may live in its heap-allocated stand-in stack,
// and the pages below it would be the heap's. Not at all in such a build:
// the sanitizer keeps records of its own about the stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

[[gnu::noinline]] void GiveBackStackBelow() {
  if (kUnderAddressSanitizer) return;
  constexpr std::uintptr_t kSpanBytes = 64 * 1024;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t top = (frame - page) & ~(page - 1);
  // Failure only means the pages stay: nothing to report.
  ::madvise(reinterpret_cast<void*>(top - kSpanBytes), kSpanBytes, MADV_DONTNEED);
}

// A capability's string without its padding ($<n>), a delay no terminal
// the program runs on needs; "" when the entry lacks it.
std::string WithoutPadding(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (std::string_view s = text; !s.empty();) {
    if (s.substr(0, 2) == "$<") {
      if (const std::size_t end = s.find('>'); end != std::string_view::npos) {
        s.remove_prefix(end + 1);
        continue;
      }
    }
    out += s.front();
    s.remove_prefix(1);
  }
  return out;
}

const char* Raw(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string Text(const char* name) { return WithoutPadding(Raw(name)); }

std::string Expanded(const char* name, int p1, int p2 = 0) {
  const char* raw = Raw(name);
  return raw ? WithoutPadding(tiparm(raw, p1, p2)) : std::string();
}

// The parameters of an SGR string "CSI n m"; "" for a string of another kind.
std::string SgrParameter(const std::string& s) {
  constexpr std::string_view kCsi = escape::kCsi;
  if (s.size() <= kCsi.size() + 1 || s.compare(0, kCsi.size(), kCsi) != 0 || s.back() != 'm') return {};
  std::string parameter = s.substr(kCsi.size(), s.size() - kCsi.size() - 1);
  if (parameter.find_first_not_of("0123456789;") != std::string::npos) return {};
  return parameter;
}

// No-colour-video bits of `ncv`: the attributes that do not mix with colours.
constexpr int kNcvReverse = 4, kNcvBlink = 8, kNcvBold = 32;

// Colours count only where setaf and setab are plain SGR for each of them:
// all 8, else none; the bright 8 on top of them, else bold stands in.
void ReadColours(TerminalCapabilities& caps) {
  const int colours = tigetnum("colors");
  auto read = [](std::string& parameter, const char* name, std::size_t colour) {
    parameter = SgrParameter(Expanded(name, static_cast<int>(colour)));
    return !parameter.empty();
  };
  bool eight = colours >= 8;
  for (std::size_t i = 0; i < 8; ++i) {
    eight = eight && read(caps.foreground[i], "setaf", i) && read(caps.background[i], "setab", i);
  }
  bool sixteen = eight && colours >= 16;
  for (std::size_t i = 8; i < 16; ++i) sixteen = sixteen && read(caps.foreground[i], "setaf", i);
  for (std::size_t i = 0; i < 16; ++i) {
    if (!(i < 8 ? eight : sixteen)) caps.foreground[i].clear();
    if (i < 8 && !eight) caps.background[i].clear();
  }
  const int ncv = tigetnum("ncv");
  if (eight && ncv > 0) {
    if (ncv & kNcvBold) caps.bold.clear();
    if (ncv & kNcvBlink) caps.blink.clear();
    if (ncv & kNcvReverse) caps.reverse.clear();
  }
  // Blink goes off on its own (SGR 25) on the xterm-class terminals of 16
  // colours and more; the others take a reset.
  caps.blink_off = sixteen && !caps.blink.empty() ? std::string(escape::kBlinkOffParameter) : std::string();
}

void ReadCursor(TerminalCapabilities& caps) {
  const std::string civis = Text("civis");
  const std::string cnorm = Text("cnorm");
  const std::string cvvis = Text("cvvis");
  caps.cursor_hide = civis;
  // Where cnorm shows the cursor with DECTCEM among other things, that
  // part alone shows it without touching its shape.
  caps.cursor_show = cnorm.find(escape::kCursorShow) != std::string::npos ? std::string(escape::kCursorShow) : cnorm;
  caps.shape_shows_cursor = false;
  if (Raw("Ss")) {
    caps.shape_normal = Expanded("Ss", 4);
    caps.shape_insert = Expanded("Ss", 2);
    caps.shape_default = Expanded("Ss", 0);
  } else if (!cvvis.empty() && !cnorm.empty()) {
    caps.shape_normal = cnorm;
    // screen's cvvis changes the shape only: the cursor is shown first.
    const bool shows = cvvis.find(escape::kCursorShow) != std::string::npos;
    caps.shape_insert = shows ? cvvis : caps.cursor_show + cvvis;
    caps.shape_default = cnorm;
    caps.shape_shows_cursor = true;
  } else {
    caps.shape_normal.clear();
    caps.shape_insert.clear();
    caps.shape_default.clear();
  }
}

void ReadReset(TerminalCapabilities& caps) {
  const char* csr = Raw("csr");
  const std::string cup = Text("cup");
  caps.vt100_class = csr != nullptr && cup.compare(0, escape::kCsi.size(), escape::kCsi) == 0;
  caps.exit_alternate = Text("rmcup");
  caps.keys_normal = Text("rmkx");
  caps.cursor_shown = Text("cnorm");
  caps.has_cursor_hiding = !caps.cursor_shown.empty() || Raw("civis") != nullptr;
  caps.has_scroll_region = csr != nullptr;
  // DECSTBM's form resets with its defaults; another form gets the whole screen.
  if (csr != nullptr && std::string_view(csr) == "\x1b[%i%p1%d;%p2%dr") {
    caps.scroll_region_reset = escape::kScrollRegionReset;
  } else if (csr != nullptr) {
    const int rows = tigetnum("lines");
    caps.scroll_region_reset = WithoutPadding(tiparm(csr, 0, (rows > 0 ? rows : 24) - 1));
  }
  caps.attributes_off = Text("sgr0");
  caps.autowrap_on = Text("smam");
  caps.has_autowrap = tigetflag("am") > 0;
  caps.bracketed_paste_off = Text("BD");
  caps.insert_off = Text("rmir");
}

}  // namespace

std::optional<TerminalCapabilities> ReadTerminfo(const char* term) {
  int status = 0;
  // No descriptor: given the terminal, setupterm would read its settings
  // twice and its size for a screen the program never asks it for (the
  // program keeps its own settings and size); given none, it only checks
  // that none was given.
  constexpr int kNoTerminal = -1;
  const bool found = term != nullptr && *term != '\0' && setupterm(term, kNoTerminal, &status) == 0;
  GiveBackStackBelow();
  if (!found) return std::nullopt;
  TerminalCapabilities caps;
  caps.bold = SgrParameter(Text("bold"));
  caps.blink = SgrParameter(Text("blink"));
  caps.reverse = SgrParameter(Text("rev"));
  caps.sgr = Raw("sgr0") != nullptr;
  ReadColours(caps);
  const std::string clear = Text("clear");
  if (!clear.empty()) {
    caps.clear = clear;
    // ED 2 erases without moving the cursor; an entry whose clear is home
    // and ED 0 gets that instead.
    caps.erase_display =
        clear.find(escape::kEraseDisplay) != std::string::npos ? std::string(escape::kEraseDisplay) : "";
  }
  ReadCursor(caps);
  ReadReset(caps);
  del_curterm(cur_term);
  return caps;
}

}  // namespace kx::platform
