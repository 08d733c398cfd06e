// SPDX-License-Identifier: MIT
// The answer line being typed: its text, the cursor offset and insert mode.
// A model only: each key changes it and says what must be redrawn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/keystroke.hpp"

namespace kx::console {

enum class EditAction {
  Type,           // a character key
  Finish,         // Enter, Ctrl+M
  MoveLeft,       // Left, Ctrl+]
  MoveRight,      // Right, Ctrl+\ (adds a space at the end)
  MoveHome,       // Home, Ctrl+K
  MoveEnd,        // End, Ctrl+N
  MoveWordLeft,   // Ctrl+Left, Ctrl+B
  MoveWordRight,  // Ctrl+Right, Ctrl+F
  DeleteToEnd,    // Ctrl+End, Ctrl+E
  EraseLine,      // Esc, Ctrl+U
  Nothing,        // Ctrl+J
  Break,          // Ctrl+C, Ctrl+Break
  DeleteLeft,     // Backspace, Ctrl+H
  DeleteUnder,    // Del
  Tab,            // Tab, Ctrl+I
  ToggleInsert,   // Ins, Ctrl+R
  ToggleLabels,   // Ctrl+T
  Bell,           // keys that only sound the bell
  Silent,         // F1-F12: their labels are empty
  Ignore,         // a keystroke the editor does not know
};

// What a key means to the line editor.
EditAction ActionFor(platform::Keystroke key);

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // What the caller must draw after a change: the cells from offset `from`
  // up to max(line length, `old_length`), the ones past the end blank.
  struct Change {
    bool redraw = false;
    std::size_t from = 0;
    std::size_t old_length = 0;
    bool bell = false;
  };

  const std::string& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }

  // Places typed characters at the cursor, all or none: a batch that would
  // make the line longer than 255 characters is refused with the bell.
  Change Place(std::string_view chars);
  // Carries out an editing key (anything but Type, Finish, Break, ToggleLabels,
  // which the caller handles; their effect on insert mode is applied here).
  Change Apply(EditAction action);
  void MoveToEnd() { cursor_ = line_.size(); }

 private:
  Change Redraw(std::size_t from, std::size_t old_length) const { return Change{true, from, old_length, false}; }

  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

}  // namespace kx::console
