// SPDX-License-Identifier: MIT
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include "platform/key_decoder.hpp"

namespace kx::console {
namespace {

using platform::Keystroke;

// Feeds terminal bytes through the decoder into the editor, one key at a
// time, as the prompt does (typed characters placed one by one).
struct Result {
  std::string line;
  // Counted from 0, and equal to the length of the line when the cursor stands behind the last
  // character.
  std::size_t cursor;
  bool insert;
  int bells;
};

// Runs a whole key sequence through a new decoder and editor, then returns the final state with
// the number of bells. Going through real terminal bytes means the cases also check which action
// each key is mapped to.
Result Edit(std::string_view bytes) {
  platform::KeyDecoder decoder;
  std::vector<Keystroke> keys;
  decoder.Feed(bytes, keys);
  // Needed for cases that end in Esc, which the decoder would otherwise hold back as a possible
  // sequence start.
  decoder.TimeOut(keys);
  LineEditor editor;
  int bells = 0;
  for (const Keystroke& key : keys) {
    const EditAction action = ActionFor(key);
    // Typed characters go through Place because an action carries no character. All other keys are
    // fully described by their action and go to Apply.
    const LineEditor::Change change =
        action == EditAction::Type ? editor.Place(std::string(1, static_cast<char>(key.code))) : editor.Apply(action);
    bells += change.bell ? 1 : 0;
  }
  return {editor.line(), editor.cursor(), editor.insert_mode(), bells};
}

// The bytes a terminal sends for Alt with each of `keys`.
std::string AltWith(std::string_view keys) {
  std::string bytes;
  // The inner += returns the string, so each round appends Esc and then the key.
  for (const char key : keys) (bytes += '\x1b') += key;
  return bytes;
}

TEST(LineEditor, Keys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
    std::size_t cursor;
    bool insert;
    int bells;
  };
  // In the overwrite case two Lefts take the cursor from 3 to 1, X replaces b, and the cursor ends
  // at 2. In "one two  three" the first word-left stops at 9 and the second at 4. Tab fills up to
  // the next multiple of eight, so three characters get five spaces. The Alt case rings 38 times:
  // 26 letters, 10 digits and 2 signs.
  const std::vector<Case> cases = {
      {"typing", "abc", "abc", 3, false, 0},
      {"overwrite", "abc\x1b[D\x1b[DX", "aXc", 2, false, 0},
      {"insert", "abc\x1b[D\x1b[2~X", "abXc", 3, true, 0},
      {"left sets insert off", "ab\x1b[2~\x1b[D", "ab", 1, false, 0},
      {"ctrl+r toggles", "\x12\x12", "", 0, false, 0},
      {"ctrl+] is left", "ab\x1d", "ab", 1, false, 0},
      {"left at start", "\x1b[D", "", 0, false, 0},
      {"right adds a space at the end", "ab\x1b[C", "ab ", 3, false, 0},
      {"ctrl+\\ is right", "ab\x1b[D\x1c", "ab", 2, false, 0},
      {"home and end", "abc\x1b[Hx\x1b[Fy", "xbcy", 4, false, 0},
      {"ctrl+k and ctrl+n", "abc\x0bz\x0e", "zbc", 3, false, 0},
      {"word left", "one two  three\x1b[1;5D\x1b[1;5D", "one two  three", 4, false, 0},
      {"word left over separators", "ab, cd\x02", "ab, cd", 4, false, 0},
      {"word right", "one two\x1b[H\x1b[1;5C", "one two", 4, false, 0},
      {"word right to the end", "one two\x1b[H\x06\x06", "one two", 7, false, 0},
      {"delete to end", "abcdef\x1b[D\x1b[D\x1b[D\x1b[1;5F", "abc", 3, false, 0},
      {"ctrl+e", "abcdef\x1b[H\x05", "", 0, false, 0},
      {"esc erases", "abc\x1b", "", 0, false, 0},
      {"ctrl+u erases", "abc\x15", "", 0, false, 0},
      {"ctrl+j nothing", "ab\n", "ab", 2, false, 0},
      {"backspace", "abc\x7f", "ab", 2, false, 0},
      {"backspace keeps insert", "abc\x1b[2~\x7f", "ab", 2, true, 0},
      {"backspace at the start deletes under", "abc\x1b[H\x08", "bc", 0, false, 0},
      {"del", "abc\x1b[H\x1b[3~", "bc", 0, false, 0},
      {"del at end", "abc\x1b[3~", "abc", 3, false, 0},
      {"tab at the start", "\t", "        ", 8, false, 0},
      {"tab after three", "abc\t", "abc     ", 8, false, 0},
      {"bell keys",
       "ab\x1b[A\x1b[B\x1b[5~\x1b[6~\x07\x0c\x1e\x1f\x1b[Z\x1b"
       "a\x1b[1;2P",
       "ab", 2, false, 11},
      {"F1 silent", "ab\x1bOP\x1b[24~", "ab", 2, false, 0},
      {"every alt letter and digit key rings", "ab" + AltWith("abcdefghijklmnopqrstuvwxyz1234567890-="), "ab", 2, false,
       38},
      {"ctrl letters are characters", "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, false, 0},
  };
  for (const Case& c : cases) {
    const Result r = Edit(c.bytes);
    EXPECT_EQ(r.line, c.line) << c.name;
    EXPECT_EQ(r.cursor, c.cursor) << c.name;
    EXPECT_EQ(r.insert, c.insert) << c.name;
    EXPECT_EQ(r.bells, c.bells) << c.name;
  }
}

TEST(LineEditor, LengthLimitAndBatches) {
  // The line holds at most 255 characters, so the last of 256 is refused and rings once, as the
  // next check confirms.
  EXPECT_EQ(Edit(std::string(256, 'x')).line.size(), 255u);
  EXPECT_EQ(Edit(std::string(256, 'x')).bells, 1);
  EXPECT_EQ(Edit(std::string(255, 'x') + "\x1b[C").bells, 1);  // no room for Right's space

  LineEditor editor;
  EXPECT_FALSE(editor.Place(std::string(250, 'a')).bell);
  // The batch is all or nothing: five of the six characters would fit, yet none is placed. The
  // following batch of five then fills the line exactly.
  const LineEditor::Change refused = editor.Place("123456");  // would make 256: refused whole
  EXPECT_TRUE(refused.bell);
  EXPECT_EQ(editor.line().size(), 250u);
  EXPECT_FALSE(editor.Place("12345").bell);
  EXPECT_EQ(editor.line().size(), 255u);

  // In overwrite mode a batch within the line does not lengthen it.
  editor.Apply(EditAction::MoveHome);
  EXPECT_FALSE(editor.Place("zz").bell);
  // Two characters were replaced and the third is untouched, so nothing was shifted along.
  EXPECT_EQ(editor.line().substr(0, 3), "zza");
}

TEST(LineEditor, RedrawCoversTheCellsNoLongerUsed) {
  LineEditor editor;
  editor.Place("abcdef");
  // The cursor must be on the first character, so that the deletion moves every remaining one and
  // the redraw has to begin at 0.
  editor.Apply(EditAction::MoveHome);
  const LineEditor::Change change = editor.Apply(EditAction::DeleteUnder);
  EXPECT_TRUE(change.redraw);
  EXPECT_EQ(change.from, 0u);
  EXPECT_EQ(change.old_length, 6u);  // the sixth cell is blanked
}

}  // namespace
}  // namespace kx::console
