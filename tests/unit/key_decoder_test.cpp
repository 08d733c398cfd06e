// SPDX-License-Identifier: MIT
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

using K = Keystroke;

// Decodes everything in one feed. With time_out set, bytes still held back are settled as if the
// terminal had paused: a lone Esc becomes a key and an unfinished sequence is dropped.
std::vector<K> Decode(std::string_view bytes, bool time_out = true) {
  KeyDecoder d;
  std::vector<K> out;
  d.Feed(bytes, out);
  if (time_out) d.TimeOut(out);
  return out;
}

// Fed one byte at a time, with no pause between: the same keys.
std::vector<K> DecodeBytewise(std::string_view bytes) {
  KeyDecoder d;
  std::vector<K> out;
  // One decoder serves all the bytes, since it must remember a started sequence between calls. The
  // explicit length of 1 also lets a NUL byte through.
  for (const char c : bytes) d.Feed(std::string_view(&c, 1), out);
  d.TimeOut(out);
  return out;
}

struct Case {
  const char* name;
  // A std::string and not a C string, so that a case can contain a NUL byte.
  std::string bytes;
  std::vector<K> keys;
};

TEST(KeyDecoder, Sequences) {
  // In sequences such as "\x1b[1;5D" the number after the semicolon is the modifier: 2 is Shift, 3
  // is Alt and 5 is Ctrl. Shift is ignored on an arrow but selects another code on function keys,
  // and Ctrl or Alt with Up gives no key. Function keys are numbered in a row, so Ctrl+F5 is
  // kCtrlF1 + 4. Dropped sequences are often followed by a letter, to show that decoding resumes
  // at the right byte.
  const std::vector<Case> cases = {
      {"letter", "a", {K::Char('a')}},
      {"enter", "\r", {K::Char(13)}},
      {"backspace DEL", "\x7f", {K::Char(8)}},
      {"backspace BS", "\x08", {K::Char(8)}},
      {"ctrl-c", "\x03", {K::Char(3)}},
      {"NUL is Ctrl+2", std::string(1, '\0'), {K::Extended(scan::kCtrl2)}},
      {"lone esc", "\x1b", {K::Char(27)}},
      {"up csi", "\x1b[A", {K::Extended(scan::kUp)}},
      {"up ss3", "\x1bOA", {K::Extended(scan::kUp)}},
      {"shift+up is up", "\x1b[1;2A", {K::Extended(scan::kUp)}},
      {"ctrl+left xterm", "\x1b[1;5D", {K::Extended(scan::kCtrlLeft)}},
      {"ctrl+right xterm", "\x1b[1;5C", {K::Extended(scan::kCtrlRight)}},
      {"ctrl+up unknown", "\x1b[1;5A", {}},
      {"alt+up unknown", "\x1b[1;3A", {}},
      {"home csi H", "\x1b[H", {K::Extended(scan::kHome)}},
      {"end ss3 F", "\x1bOF", {K::Extended(scan::kEnd)}},
      {"home vt220", "\x1b[1~", {K::Extended(scan::kHome)}},
      {"end rxvt", "\x1b[8~", {K::Extended(scan::kEnd)}},
      {"ctrl+end xterm", "\x1b[1;5F", {K::Extended(scan::kCtrlEnd)}},
      {"ctrl+home xterm", "\x1b[1;5H", {K::Extended(scan::kCtrlHome)}},
      {"ins", "\x1b[2~", {K::Extended(scan::kIns)}},
      {"del", "\x1b[3~", {K::Extended(scan::kDel)}},
      {"pgup", "\x1b[5~", {K::Extended(scan::kPgUp)}},
      {"ctrl+pgdn", "\x1b[6;5~", {K::Extended(scan::kCtrlPgDn)}},
      {"ctrl+pgup rxvt", "\x1b[5^", {K::Extended(scan::kCtrlPgUp)}},
      {"F1 ss3", "\x1bOP", {K::Extended(scan::kF1)}},
      {"F4 ss3", "\x1bOS", {K::Extended(62)}},
      {"F1 vt220", "\x1b[11~", {K::Extended(scan::kF1)}},
      {"F1 linux", "\x1b[[A", {K::Extended(scan::kF1)}},
      {"F5 linux", "\x1b[[E", {K::Extended(63)}},
      {"F5", "\x1b[15~", {K::Extended(63)}},
      {"F10", "\x1b[21~", {K::Extended(scan::kF10)}},
      {"F11", "\x1b[23~", {K::Extended(scan::kF11)}},
      {"F12", "\x1b[24~", {K::Extended(scan::kF12)}},
      {"shift+F1", "\x1b[1;2P", {K::Extended(scan::kShiftF1)}},
      {"shift+F3 when no report awaited", "\x1b[1;2R", {K::Extended(86)}},
      {"ctrl+F5", "\x1b[15;5~", {K::Extended(scan::kCtrlF1 + 4)}},
      {"alt+F10", "\x1b[21;3~", {K::Extended(scan::kAltF1 + 9)}},
      {"shift+F12", "\x1b[24;2~", {K::Extended(scan::kShiftF11 + 1)}},
      {"ctrl+F11 rxvt", "\x1b[23^", {K::Extended(scan::kCtrlF11)}},
      {"alt+F12", "\x1b[24;3~", {K::Extended(scan::kAltF11 + 1)}},
      {"shift+tab", "\x1b[Z", {K::Extended(scan::kShiftTab)}},
      {"alt+a",
       "\x1b"
       "a",
       {K::Extended(30)}},
      {"alt+Q", "\x1bQ", {K::Extended(16)}},
      {"alt+1",
       "\x1b"
       "1",
       {K::Extended(120)}},
      {"alt+0",
       "\x1b"
       "0",
       {K::Extended(129)}},
      {"alt+minus", "\x1b-", {K::Extended(130)}},
      {"alt+equals", "\x1b=", {K::Extended(131)}},
      {"rxvt shift+up", "\x1b[a", {K::Extended(scan::kUp)}},
      {"rxvt ctrl+left", "\x1bOd", {K::Extended(scan::kCtrlLeft)}},
      {"utf8 e acute", "é", {K::Char(0x82)}},
      {"utf8 box", "╔", {K::Char(0xC9)}},
      {"utf8 without cp437 glyph", "€x", {K::Char('x')}},
      {"arrow symbol is not Esc", "←", {}},
      {"unknown csi dropped whole", "\x1b[200~x", {K::Char('x')}},
      {"mouse report dropped", "\x1b[<0;3;4Mz", {K::Char('z')}},
      {"broken csi then key", "\x1b[1\x1b[A", {K::Extended(scan::kUp)}},
      {"esc esc", "\x1b\x1b", {K::Char(27), K::Char(27)}},
      {"alt+up as esc prefix dropped", "\x1b\x1b[A", {}},
      {"several", "ab\x1b[Dc\r", {K::Char('a'), K::Char('b'), K::Extended(scan::kLeft), K::Char('c'), K::Char(13)}},
      {"invalid utf8",
       "\xff"
       "a",
       {K::Char('a')}},
      // Found by fuzzing: an over-long sequence must be dropped whole however it is split.
      {"over-long csi", "\x1b[" + std::string(40, '1') + "Ay", {K::Char('y')}},
      {"over-long csi behind esc", "\x1b\x1b[000:999:" + std::string(30, '1') + "9999Ax", {K::Char('x')}},
      {"over-long csi of digits and plus signs",
       "N\x1b\x1b[8888088888888881" + std::string(13, '+') + "888C88",
       {K::Char('N'), K::Char('8'), K::Char('8')}},
      {"over-long csi ended by the rxvt dollar",
       "~\x1b[" + std::string(36, '"') + "$\"\"\xff",
       {K::Char('~'), K::Char('"'), K::Char('"')}},
      {"ss3 with a broken byte", "\x1bO1\x7fz", {K::Char(8), K::Char('z')}},
      // A byte of 0x80 or more ends no sequence: it starts anew, as after CSI.
      {"ss3 then a character beyond ASCII", "\x1bO\xc3\xa9", {K::Char(0x82)}},
      {"csi then a character beyond ASCII", "\x1b[\xc3\xa9", {K::Char(0x82)}},
  };
  // Both feeds must agree, because a terminal read can split a sequence at any byte and the result
  // may not depend on where.
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
    EXPECT_EQ(DecodeBytewise(c.bytes), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
  KeyDecoder d;
  std::vector<K> out;
  d.Feed("\x1b", out);
  // A single Esc byte may be the key or the start of a sequence, so nothing is reported until more
  // bytes or a timeout decide it.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.HasPartial());
  // The sequence is completed over two more feeds and comes out as one Down key, with no separate
  // Esc.
  d.Feed("[", out);
  d.Feed("B", out);
  EXPECT_EQ(out, std::vector<K>{K::Extended(scan::kDown)});
  d.Feed("\x1b[1;", out);  // unfinished when the time runs out: dropped whole
  d.TimeOut(out);
  // The count is still the one Down key: the timeout gives neither an Esc nor the characters
  // "[1;".
  EXPECT_EQ(out.size(), 1u);
  EXPECT_FALSE(d.HasPartial());
}

TEST(KeyDecoder, CursorReportOnlyWhileAwaited) {
  KeyDecoder d;
  std::vector<K> out;
  d.ExpectCursorReports(1);
  d.Feed("q\x1b[12;40Rw", out);
  EXPECT_EQ(out, (std::vector<K>{K::Char('q'), K::Char('w')}));
  const std::vector<CursorReport> reports = d.TakeCursorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].row, 12);
  EXPECT_EQ(reports[0].col, 40);
  EXPECT_TRUE(d.TakeCursorReports().empty());
}

// As many reports as are awaited, in their order, whatever the reads; a
// sequence of the same shape beyond them is the key it looks like.
TEST(KeyDecoder, AsManyCursorReportsAsAwaitedAndThenKeys) {
  for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    KeyDecoder d;
    std::vector<K> out;
    d.ExpectCursorReports(2);
    const std::string_view bytes = "\x1b[1;2R\x1b[7;9R\x1b[1;2R";
    std::vector<CursorReport> reports;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      d.Feed(bytes.substr(at, step), out);
      for (const CursorReport& r : d.TakeCursorReports()) reports.push_back(r);
    }
    ASSERT_EQ(reports.size(), 2u) << step;
    EXPECT_EQ(std::pair(reports[0].row, reports[0].col), std::pair(1, 2)) << step;
    EXPECT_EQ(std::pair(reports[1].row, reports[1].col), std::pair(7, 9)) << step;
    EXPECT_EQ(out, std::vector<K>{K::Extended(static_cast<std::uint8_t>(scan::kShiftF1 + 2))})
        << step << ": the third is Shift+F3";
  }
}

TEST(KeyDecoder, ALateCursorReportIsNoKeyUnlessItsRowIsOne) {
  KeyDecoder d;
  std::vector<K> out;
  d.Feed("a\x1b[12;40Rb\x1b[25;1R", out);  // none awaited: no row but 1 makes a key
  EXPECT_EQ(out, (std::vector<K>{K::Char('a'), K::Char('b')}));
  EXPECT_TRUE(d.TakeCursorReports().empty());
  out.clear();
  d.Feed("\x1b[1;2R", out);  // row 1 is Shift+F3 as well
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].IsExtended());
}

}  // namespace
}  // namespace kx::platform
