// SPDX-License-Identifier: MIT
#include "console/prompts.hpp"

#include <vector>

#include "console/number_item.hpp"
#include "console/string_item.hpp"
#include "platform/failure.hpp"
#include "platform/position.hpp"

namespace kx::console {

using platform::CursorShape;
using platform::Keystroke;
using platform::Position;

namespace {

using platform::FailureCode;

// At most 16 typed characters are placed at once, as on the PC. The size
// shows, so it is kept: a batch that would take the line past its 255
// characters is refused whole, with one bell, so the batches decide which
// characters of a burst are kept, and another size would keep others.
constexpr std::size_t kBatchSize = 16;

// Where the answer line stands on the screen. The line starts where the
// prompt ended; when the window scrolls, the start moves up with the text.
class LinePlacement {
 public:
  explicit LinePlacement(TextConsole& console)
      : console_(console), row_(console.row()), col_(console.col()), scrolls_(console.screen().scroll_count()) {}

  // The print position of offset `offset`, in the form with a deferred wrap
  // after the last column, so writing from there wraps and scrolls as usual.
  Position PositionOf(std::size_t offset) {
    Follow();
    const int cols = console_.screen().cols();
    const int index = col_ - 1 + static_cast<int>(offset);
    if (index > 0 && index % cols == 0) return {row_ + index / cols - 1, cols + 1};
    return {row_ + index / cols, index % cols + 1};
  }

  void MoveTo(std::size_t offset) {
    const Position at = PositionOf(offset);
    console_.SetPosition(at.row, at.col);
  }

  // Shows the cursor at `offset`: past the last column it stands at the
  // start of the next row, and the window scrolls when that row is below it.
  void ShowCursor(std::size_t offset, CursorShape shape) {
    Position at = PositionOf(offset);
    if (at.col > console_.screen().cols()) {
      if (at.row >= console_.screen().window_bottom()) {
        console_.SetPosition(console_.screen().window_bottom(), 1);
        console_.LineEnd();
        at = PositionOf(offset);
      }
      at = {at.row + 1, 1};
    }
    console_.ShowCursorAt(at.row, at.col, shape);
  }

 private:
  void Follow() {
    const long now = console_.screen().scroll_count();
    row_ -= static_cast<int>(now - scrolls_);
    scrolls_ = now;
  }

  TextConsole& console_;
  int row_;
  int col_;
  long scrolls_;
};

// The answer line as the operator sees it: draws what each edit changed and
// places the cursor, at the place that LinePlacement keeps.
class AnswerView {
 public:
  AnswerView(TextConsole& console, const LineEditor& editor)
      : console_(console), editor_(editor), place_(console), echo_only_appends_(console.output_to_stdout()) {}

  void Redraw(const LineEditor::Change& change) {
    if (change.bell) console_.Beep();
    if (!change.redraw) return;
    const std::string& line = editor_.line();
    if (echo_only_appends_) {
      // Standard output cannot be drawn over: only characters added at the
      // end of the answer are echoed there.
      if (change.from >= shown_length_) {
        for (std::size_t i = change.from; i < line.size(); ++i) console_.WriteGlyph(static_cast<std::uint8_t>(line[i]));
      }
      shown_length_ = std::max(shown_length_, line.size());
      return;
    }
    place_.MoveTo(change.from);
    const std::size_t end = std::max(line.size(), change.old_length);
    for (std::size_t i = change.from; i < end; ++i) {
      // Deleting blanks the cells the line no longer uses.
      console_.WriteGlyph(i < line.size() ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{' '});
    }
  }

  void ShowCursor() {
    place_.ShowCursor(editor_.cursor(), editor_.insert_mode() ? CursorShape::Insert : CursorShape::Normal);
  }

  // When the answer is over: the print position goes to the editor's
  // cursor and the cursor is hidden.
  void Leave() {
    place_.MoveTo(editor_.cursor());
    console_.HideCursor();
  }

 private:
  TextConsole& console_;
  const LineEditor& editor_;
  LinePlacement place_;
  const bool echo_only_appends_;
  std::size_t shown_length_ = 0;
};

// Characters typed in a burst are placed together, with one redraw: `first`
// and the typed characters already waiting behind it, up to a batch.
std::string TypedBurst(Keyboard& keyboard, const Keystroke& first) {
  std::string batch(1, static_cast<char>(first.code));
  while (batch.size() < kBatchSize) {
    const std::optional<Keystroke> next = keyboard.TakeWaiting();
    if (!next) break;
    if (ActionFor(*next) != EditAction::Type) {
      keyboard.PutBack(*next);
      break;
    }
    batch += static_cast<char>(next->code);
  }
  return batch;
}

}  // namespace

Prompts::Prompts(TextConsole& console, Keyboard& keyboard, Texts texts)
    : console_(console), keyboard_(keyboard), texts_(std::move(texts)) {}

void Prompts::WritePrompt(std::string_view prompt, bool question_mark) {
  // Unlike a print item, the prompt is never moved to a new row first.
  console_.WriteText(prompt);
  if (question_mark) console_.WriteText("? ");
}

void Prompts::Redo(FailureCode failure) {
  console_.LineEnd();
  if (failure != FailureCode::None) {
    console_.WriteText(texts_.failure_message(failure));
    console_.LineEnd();
  }
  console_.WriteText(texts_.redo_from_start);
  console_.LineEnd();
}

std::string Prompts::LinePrompt(std::string_view prompt, bool question_mark, Where where) {
  platform::ServiceCall call(where);
  for (;;) {
    WritePrompt(prompt, question_mark);
    const std::string answer = EditAnswer();
    console_.LineEnd();
    if (auto item = ParseStringItem(answer)) return *item;
    Redo(FailureCode::None);
  }
}

float Prompts::NumberPrompt(std::string_view prompt, bool question_mark, Where where) {
  platform::ServiceCall call(where);
  for (;;) {
    WritePrompt(prompt, question_mark);
    const std::string answer = EditAnswer();
    console_.LineEnd();
    const NumberItem item = ParseNumberItem(answer);
    switch (item.status) {
      case NumberItem::Status::Ok: return item.value;
      case NumberItem::Status::Invalid: Redo(FailureCode::None); break;
      case NumberItem::Status::Overflow: Redo(FailureCode::Overflow); break;
      case NumberItem::Status::TypeMismatch: Redo(FailureCode::TypeMismatch); break;
    }
  }
}

std::string Prompts::EditAnswer() {
  LineEditor editor;
  AnswerView view(console_, editor);
  view.ShowCursor();
  for (;;) {
    std::optional<Keystroke> key = keyboard_.WaitForKey();
    if (!key) throw platform::Failure(FailureCode::InputPastEndOfFile);
    const EditAction action = ActionFor(*key);
    switch (action) {
      case EditAction::Type: view.Redraw(editor.Place(TypedBurst(keyboard_, *key))); break;
      case EditAction::Finish:
        editor.Apply(action);
        view.Leave();
        return editor.line();
      case EditAction::Break:
        editor.Apply(action);
        editor.MoveToEnd();
        view.Leave();
        throw platform::BreakRequested{};
      case EditAction::ToggleLabels: console_.SetLabelRow(!console_.label_row_shown()); break;
      default: view.Redraw(editor.Apply(action)); break;
    }
    view.ShowCursor();
  }
}

}  // namespace kx::console
