// SPDX-License-Identifier: MIT
#include "console/line_editor.hpp"

#include <array>
#include <utility>

namespace kx::console {

using platform::Keystroke;
namespace scan = platform::scan;

namespace {

using A = EditAction;

// What each control code 0-31 does when typed.
constexpr std::array<EditAction, 32> kControlActions = {
    A::Ignore,       A::Type,        A::MoveWordLeft,  A::Break,      // ^@ ^A ^B ^C
    A::Type,         A::DeleteToEnd, A::MoveWordRight, A::Bell,       // ^D ^E ^F ^G
    A::DeleteLeft,   A::Tab,         A::Nothing,       A::MoveHome,   // ^H ^I ^J ^K
    A::Bell,         A::Finish,      A::MoveEnd,       A::Type,       // ^L ^M ^N ^O
    A::Type,         A::Type,        A::ToggleInsert,  A::Type,       // ^P ^Q ^R ^S
    A::ToggleLabels, A::EraseLine,   A::Type,          A::Type,       // ^T ^U ^V ^W
    A::Type,         A::Type,        A::Type,          A::EraseLine,  // ^X ^Y ^Z Esc
    A::MoveRight,    A::MoveLeft,    A::Bell,          A::Bell,       // ^\ ^] ^^ ^_
};

struct ScanAction {
  std::uint8_t scan;
  EditAction action;
};

// Searched from the top before the range tests in ActionFor, so an entry here takes precedence
// over them.
constexpr std::array<ScanAction, 18> kScanActions = {{
    {scan::kLeft, A::MoveLeft},
    {scan::kRight, A::MoveRight},
    {scan::kHome, A::MoveHome},
    {scan::kEnd, A::MoveEnd},
    {scan::kCtrlLeft, A::MoveWordLeft},
    {scan::kCtrlRight, A::MoveWordRight},
    {scan::kCtrlEnd, A::DeleteToEnd},
    {scan::kDel, A::DeleteUnder},
    {scan::kIns, A::ToggleInsert},
    {scan::kUp, A::Bell},
    {scan::kDown, A::Bell},
    {scan::kPgUp, A::Bell},
    {scan::kPgDn, A::Bell},
    {scan::kCtrlHome, A::Bell},
    {scan::kCtrlPgUp, A::Bell},
    {scan::kCtrlPgDn, A::Bell},
    {scan::kShiftTab, A::Bell},
    {scan::kCtrlPrtSc, A::Bell},
}};

bool IsWordCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

enum class InsertEffect { SetOff, Kept, Toggled };

// The default turns insert mode off, so a new action must be listed here to keep it. This is also
// what separates Nothing (Ctrl+J), which ends insert mode, from Ignore, which leaves it alone.
InsertEffect EffectOn(EditAction action) {
  switch (action) {
    case A::DeleteLeft:
    case A::DeleteUnder:
    case A::Tab:
    case A::ToggleLabels:
    case A::Bell:
    case A::Silent:
    case A::Ignore:
    case A::Type: return InsertEffect::Kept;
    case A::ToggleInsert: return InsertEffect::Toggled;
    default: return InsertEffect::SetOff;
  }
}

}  // namespace

// Ctrl+Break is tested before the code is looked at. Character codes from 32 up, 0x7F included,
// are typed; what is left is an extended key, known by its scan code.
EditAction ActionFor(Keystroke key) {
  if (key.IsCtrlBreak()) return A::Break;
  if (key.IsCharacter()) return key.code < 32 ? kControlActions[key.code] : A::Type;
  const std::uint8_t s = key.code;
  for (const auto& entry : kScanActions) {
    if (entry.scan == s) return entry.action;
  }
  if (s == scan::kCtrl2) return A::Bell;
  if ((s >= scan::kF1 && s <= scan::kF10) || s == scan::kF11 || s == scan::kF12) return A::Silent;
  // Each range spans the Shift, Ctrl and Alt blocks, which follow one another: kAltF1 + 9 is
  // Alt+F10 and kAltF11 + 1 is Alt+F12.
  if ((s >= scan::kShiftF1 && s <= scan::kAltF1 + 9) || (s >= scan::kShiftF11 && s <= scan::kAltF11 + 1))
    return A::Bell;
  if (scan::IsAltLetter(s) || scan::IsAltDigitRow(s)) return A::Bell;
  return A::Ignore;
}

LineEditor::Change LineEditor::Place(std::string_view chars) {
  const std::size_t old_length = line_.size();
  const std::size_t new_length = insert_ ? old_length + chars.size() : std::max(old_length, cursor_ + chars.size());
  // Tested before anything changes, so a refused batch leaves line and cursor as they were.
  if (new_length > kMaxLength) return Change{false, 0, 0, true};
  const std::size_t from = cursor_;
  if (insert_) {
    line_.insert(cursor_, chars);
  } else {
    // Overwriting near the end replaces what is there and appends the rest: 5 characters at offset
    // 8 of a 10-character line take out 2 and leave 13.
    line_.replace(cursor_, std::min(chars.size(), old_length - cursor_), chars);
  }
  cursor_ += chars.size();
  Change change = Redraw(from, old_length);
  // In overwrite mode only the placed characters change.
  if (!insert_) change.old_length = 0;
  return change;
}

// Insert mode is settled first, even when the action then changes nothing, as with Left at offset
// 0. Place, called further down for Tab and Right, therefore sees the new mode.
LineEditor::Change LineEditor::Apply(EditAction action) {
  switch (EffectOn(action)) {
    case InsertEffect::SetOff: insert_ = false; break;
    case InsertEffect::Toggled: insert_ = !insert_; break;
    case InsertEffect::Kept: break;
  }
  const std::size_t old_length = line_.size();
  switch (action) {
    case A::MoveLeft:
      if (cursor_ > 0) --cursor_;
      return {};
    case A::MoveRight:
      if (cursor_ < line_.size()) {
        ++cursor_;
        return {};
      }
      // At the end of a full line of 255 characters this space is refused with the bell.
      return Place(" ");
    case A::MoveHome: cursor_ = 0; return {};
    case A::MoveEnd: cursor_ = line_.size(); return {};
    // Skips back over separators, then over the word: from offset 3 in "ab cd" it passes the space
    // and lands on 0.
    case A::MoveWordLeft: {
      std::size_t i = cursor_;
      while (i > 0 && !IsWordCharacter(line_[i - 1])) --i;
      while (i > 0 && IsWordCharacter(line_[i - 1])) --i;
      cursor_ = i;
      return {};
    }
    // Leaves the current word, then the separators after it: from offset 0 in "ab cd" it stops at
    // 3, the start of the next word.
    case A::MoveWordRight: {
      std::size_t i = cursor_;
      while (i < line_.size() && IsWordCharacter(line_[i])) ++i;
      while (i < line_.size() && !IsWordCharacter(line_[i])) ++i;
      cursor_ = i;
      return {};
    }
    // The old length goes along so that the caller can blank the cells of the removed tail.
    case A::DeleteToEnd: line_.resize(cursor_); return Redraw(cursor_, old_length);
    case A::EraseLine:
      line_.clear();
      cursor_ = 0;
      return Redraw(0, old_length);
    case A::DeleteLeft:
      if (cursor_ > 0) {
        --cursor_;
        line_.erase(cursor_, 1);
      } else if (!line_.empty()) {
        // With the cursor at offset 0, Backspace removes the first character instead: "abc"
        // becomes "bc" and the cursor stays.
        line_.erase(0, 1);
      } else {
        return {};
      }
      return Redraw(cursor_, old_length);
    case A::DeleteUnder:
      if (cursor_ >= line_.size()) return {};
      line_.erase(cursor_, 1);
      return Redraw(cursor_, old_length);
    // Fills to the next multiple of 8: 6 spaces from offset 10, a full 8 from offset 8. In
    // overwrite mode the spaces replace the characters they cross.
    case A::Tab: return Place(std::string(8 - cursor_ % 8, ' '));
    case A::Bell: return Change{false, 0, 0, true};
    default: return {};
  }
}

}  // namespace kx::console
