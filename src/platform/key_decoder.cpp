// SPDX-License-Identifier: MIT
#include "platform/key_decoder.hpp"

#include <array>
#include <cstdint>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kx::platform {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kMaxSequence = 32;

// The byte classes of a control sequence: parameter (0x30-0x3F) and
// intermediate (0x20-0x2F) bytes, then one final byte (0x40-0x7E). rxvt
// ends its shifted keys with '$', otherwise an intermediate byte, so here
// it is final.
bool IsFinalByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x40 && b <= 0x7E) || c == '$';
}
// A parameter or intermediate byte: one that neither ends nor breaks the sequence.
bool IsParameterByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b <= 0x3F && c != '$';
}

enum class Key { None, Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn, F1 };

struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The xterm modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl).
Mods ModsFromParam(int param) {
  const int bits = param > 1 ? param - 1 : 0;
  return Mods{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Scan codes of the navigation keys, alone and with Ctrl (0: not a PC key).
struct NavScan {
  Key key;
  std::uint8_t plain;
  std::uint8_t ctrl;
};
constexpr std::array<NavScan, 10> kNavScans = {{
    {Key::Up, scan::kUp, 0},
    {Key::Down, scan::kDown, 0},
    {Key::Right, scan::kRight, scan::kCtrlRight},
    {Key::Left, scan::kLeft, scan::kCtrlLeft},
    {Key::Home, scan::kHome, scan::kCtrlHome},
    {Key::End, scan::kEnd, scan::kCtrlEnd},
    {Key::Ins, scan::kIns, 0},
    {Key::Del, scan::kDel, 0},
    {Key::PgUp, scan::kPgUp, scan::kCtrlPgUp},
    {Key::PgDn, scan::kPgDn, scan::kCtrlPgDn},
}};

std::optional<Keystroke> NavKey(Key key, Mods mods) {
  if (mods.alt) return std::nullopt;
  for (const auto& n : kNavScans) {
    if (n.key != key) continue;
    if (mods.ctrl) return n.ctrl ? std::optional(Keystroke::Extended(n.ctrl)) : std::nullopt;
    return Keystroke::Extended(n.plain);  // Shift with a cursor key is the key itself
  }
  return std::nullopt;
}

// Function key `index` 0-11 (F1-F12) with modifiers; Ctrl wins over Alt over Shift.
Keystroke FunctionKey(int index, Mods mods) {
  const bool low = index < 10;
  const int i = low ? index : index - 10;
  std::uint8_t base = low ? scan::kF1 : scan::kF11;
  if (mods.ctrl)
    base = low ? scan::kCtrlF1 : scan::kCtrlF11;
  else if (mods.alt)
    base = low ? scan::kAltF1 : scan::kAltF11;
  else if (mods.shift)
    base = low ? scan::kShiftF1 : scan::kShiftF11;
  return Keystroke::Extended(static_cast<std::uint8_t>(base + i));
}

// VT220 "CSI n ~" numbers.
std::optional<Keystroke> TildeKey(int n, Mods mods) {
  switch (n) {
    case 1:
    case 7: return NavKey(Key::Home, mods);
    case 2: return NavKey(Key::Ins, mods);
    case 3: return NavKey(Key::Del, mods);
    case 4:
    case 8: return NavKey(Key::End, mods);
    case 5: return NavKey(Key::PgUp, mods);
    case 6: return NavKey(Key::PgDn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(n - 11, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(n - 12, mods);
    case 23:
    case 24: return FunctionKey(n - 13, mods);
    default: return std::nullopt;
  }
}

// The letter that ends an xterm cursor-key or SS3 sequence.
std::optional<Keystroke> LetterKey(char final, Mods mods) {
  switch (final) {
    case 'A': return NavKey(Key::Up, mods);
    case 'B': return NavKey(Key::Down, mods);
    case 'C': return NavKey(Key::Right, mods);
    case 'D': return NavKey(Key::Left, mods);
    case 'H': return NavKey(Key::Home, mods);
    case 'F': return NavKey(Key::End, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FunctionKey(final - 'P', mods);
    default: return std::nullopt;
  }
}

struct Parsed {
  enum class Status { NeedMore, Done } status = Status::Done;
  std::size_t consumed = 0;
  std::optional<Keystroke> key;
  std::optional<CursorReport> report;
  // An over-long sequence: what is left of it is dropped as it comes.
  bool discard_rest = false;
};

Parsed NeedMore() { return Parsed{Parsed::Status::NeedMore, 0, std::nullopt, std::nullopt}; }
Parsed Drop(std::size_t n) { return Parsed{Parsed::Status::Done, n, std::nullopt, std::nullopt}; }
Parsed Emit(std::size_t n, std::optional<Keystroke> key) { return Parsed{Parsed::Status::Done, n, key, std::nullopt}; }
// Too long to be a key: dropped whole, however it is split into reads.
Parsed Overlong(std::size_t n) {
  Parsed p = Drop(n);
  p.discard_rest = true;
  return p;
}

// Parameters "a;b;c" of a CSI or SS3 sequence; false when they hold anything else.
bool ParseParams(std::string_view text, std::vector<int>& params) {
  params.assign(1, 0);
  for (const char c : text) {
    if (c == ';') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      params.back() = std::min(params.back() * 10 + (c - '0'), 100000);
    } else {
      return false;
    }
  }
  return true;
}

// CSI sequence starting at buf[0] == ESC, buf[1] == '['.
Parsed ParseCsi(std::string_view buf, bool expect_report) {
  if (buf.size() < 3) return NeedMore();
  if (buf[2] == '[') {  // Linux console and screen: ESC [ [ A-E for F1-F5
    if (buf.size() < 4) return NeedMore();
    if (buf[3] >= 'A' && buf[3] <= 'E') return Emit(4, FunctionKey(buf[3] - 'A', Mods{}));
    return Drop(4);
  }
  std::size_t i = 2;
  while (i < buf.size()) {
    if (IsFinalByte(buf[i])) break;
    if (!IsParameterByte(buf[i])) return Drop(i);  // broken: drop it, the byte starts anew
    // The same cut however the bytes were split into reads.
    if (++i >= kMaxSequence) return Overlong(i);
  }
  if (i >= buf.size()) return NeedMore();
  const char final = buf[i];
  const std::size_t length = i + 1;
  std::vector<int> params;
  if (!ParseParams(buf.substr(2, i - 2), params)) return Drop(length);
  const int p0 = params[0];
  const Mods mods = ModsFromParam(params.size() > 1 ? params[1] : 1);
  if (final == 'R' && expect_report && params.size() == 2) {
    Parsed p = Drop(length);
    p.report = CursorReport{params[0], params[1]};
    return p;
  }
  // A cursor position report that came late: a modified F3 is CSI 1 ; m R,
  // so one whose row is not 1 can be no key.
  if (final == 'R' && params.size() == 2 && p0 != 1) return Drop(length);
  switch (final) {
    case '~': return Emit(length, TildeKey(p0, mods));
    case '$': return Emit(length, TildeKey(p0, Mods{true, false, false}));
    case '^': return Emit(length, TildeKey(p0, Mods{false, false, true}));
    case '@': return Emit(length, TildeKey(p0, Mods{true, false, true}));
    case 'Z': return Emit(length, Keystroke::Extended(scan::kShiftTab));
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift+arrow
      return Emit(length, LetterKey(static_cast<char>(final - 'a' + 'A'), Mods{}));
    default: return Emit(length, LetterKey(final, mods));
  }
}

// SS3 sequence: ESC O, an optional modifier digit, a letter.
Parsed ParseSs3(std::string_view buf) {
  std::size_t i = 2;
  while (i < buf.size() && IsParameterByte(buf[i])) {
    if (++i >= kMaxSequence) return Overlong(i);
  }
  if (i >= buf.size()) return NeedMore();
  const char final = buf[i];
  const std::size_t length = i + 1;
  if (!IsFinalByte(final)) return Drop(i);  // broken: the byte starts anew
  const bool one_digit = i == 3 && buf[2] >= '0' && buf[2] <= '9';
  if (i > 2 && !one_digit) return Drop(length);
  const int mod = one_digit ? buf[2] - '0' : 1;
  if (final == 'M') return Emit(length, Keystroke::Char('\r'));  // keypad Enter
  if (final >= 'a' && final <= 'd') {                            // rxvt Ctrl+arrow
    return Emit(length, LetterKey(static_cast<char>(final - 'a' + 'A'), Mods{false, false, true}));
  }
  return Emit(length, LetterKey(final, ModsFromParam(mod)));
}

std::optional<Keystroke> AltKey(char c) {
  if (c >= 'a' && c <= 'z') return Keystroke::Extended(scan::kAltLetters[static_cast<std::size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return Keystroke::Extended(scan::kAltLetters[static_cast<std::size_t>(c - 'A')]);
  if (c >= '1' && c <= '9') return Keystroke::Extended(static_cast<std::uint8_t>(scan::kAlt1 + (c - '1')));
  if (c == '0') return Keystroke::Extended(scan::kAlt1 + 9);
  if (c == '-') return Keystroke::Extended(scan::kAlt1 + 10);
  if (c == '=') return Keystroke::Extended(scan::kAltEquals);
  return std::nullopt;
}

Parsed ParseEscape(std::string_view buf, bool expect_report) {
  if (buf.size() < 2) return NeedMore();
  const char next = buf[1];
  if (next == '[') return ParseCsi(buf, expect_report);
  if (next == 'O') return buf.size() < 3 ? NeedMore() : ParseSs3(buf);
  if (next == kEsc) {
    // ESC ESC [ ... is Alt with a cursor or function key: not a PC key.
    if (buf.size() < 3) return NeedMore();
    if (buf[2] == '[' || buf[2] == 'O') {
      Parsed inner = ParseEscape(buf.substr(1), false);
      if (inner.status == Parsed::Status::NeedMore) return inner;
      inner.consumed += 1;
      inner.key.reset();
      return inner;
    }
    return Emit(1, Keystroke::Char(27));
  }
  const auto c = static_cast<unsigned char>(next);
  if (c >= 0x20 && c < 0x7F) return Emit(2, AltKey(next));
  return Emit(1, Keystroke::Char(27));  // Esc, then the byte on its own
}

Parsed ParseUtf8(std::string_view buf) {
  const Utf8Char decoded = DecodeUtf8(buf);
  switch (decoded.status) {
    case Utf8Char::Status::Incomplete: return NeedMore();
    case Utf8Char::Status::Invalid: return Drop(decoded.length);
    case Utf8Char::Status::Ok: break;
  }
  const auto code = UnicodeToCp437(decoded.ch);
  return Emit(decoded.length, code ? std::optional(Keystroke::Char(*code)) : std::nullopt);
}

Parsed ParseOne(std::string_view buf, bool expect_report) {
  const auto b = static_cast<unsigned char>(buf[0]);
  if (b == 0x1B) return ParseEscape(buf, expect_report);
  if (b == 0x7F || b == 0x08) return Emit(1, Keystroke::Char(8));  // Backspace
  if (b == 0x00) return Emit(1, Keystroke::Extended(scan::kCtrl2));
  if (b < 0x80) return Emit(1, Keystroke::Char(b));
  return ParseUtf8(buf);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<Keystroke>& out) {
  pending_.append(bytes);
  Drain(out);
}

void KeyDecoder::Drain(std::vector<Keystroke>& out) {
  std::size_t start = 0;
  while (discarding_ && start < pending_.size()) {
    if (IsParameterByte(pending_[start])) {
      ++start;
      continue;
    }
    if (IsFinalByte(pending_[start])) ++start;  // the final byte ends it
    discarding_ = false;
  }
  while (start < pending_.size()) {
    const Parsed p = ParseOne(std::string_view(pending_).substr(start), reports_expected_ > 0);
    if (p.status == Parsed::Status::NeedMore) break;
    if (p.key) out.push_back(*p.key);
    if (p.report) {
      reports_.push_back(*p.report);
      --reports_expected_;
    }
    start += p.consumed;
    if (p.discard_rest) {
      discarding_ = true;
      break;
    }
  }
  pending_.erase(0, start);
  if (discarding_ && !pending_.empty()) Drain(out);
}

void KeyDecoder::TimeOut(std::vector<Keystroke>& out) {
  discarding_ = false;
  while (!pending_.empty()) {
    if (pending_[0] == kEsc && (pending_.size() == 1 || pending_[1] == kEsc)) {
      out.push_back(Keystroke::Char(27));
      pending_.erase(0, 1);
      Drain(out);
    } else {
      pending_.clear();  // an unfinished sequence: dropped whole
    }
  }
}

}  // namespace kx::platform
