// SPDX-License-Identifier: MIT
// The keyboard: keystrokes from the terminal (or bytes from redirected
// standard input), the key poll and the key wait.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/failure.hpp"
#include "console/text_console.hpp"
#include "platform/host.hpp"
#include "platform/key_decoder.hpp"
#include "platform/keystroke.hpp"

namespace kx::console {

class Keyboard {
 public:
  using Where = platform::SourcePlace;

  // `keys` delivers the keystrokes: the terminal, or standard input when
  // `keys_from_stdin`. `tty` (may be null) answers cursor position queries.
  Keyboard(TextConsole& console, platform::ByteSource& keys, bool keys_from_stdin, platform::ByteSource* tty);

  // Takes a waiting keystroke as key text ("" when none, "\0"+scan for an
  // extended key). Never waits. Ends the program at the end of redirected input.
  std::string KeyPoll(Where where = Where::Current());
  // Waits for any key and discards it.
  void KeyWait(Where where = Where::Current());

  // Whether a keystroke is waiting (queued, or in the terminal now); none
  // is taken.
  bool KeyWaiting();
  // Waits for a key and discards it, with nothing painted: for a pause over
  // lines that others wrote before the first screen.
  void WaitForKeyUnpainted();
  // KeyWait for a pause over what a child wrote, which the grid does not
  // hold. A resize meanwhile is carried out after the key: its repaint would
  // wipe what the pause is there to show. The same holds in
  // WaitForKeyUnpainted. Keys count only once the take-back's question is
  // answered: the pause was sent after it, so a key that came before the
  // answer was typed before the pause could be seen (on a slow link the
  // answer may come long after its wait, behind what the child wrote).
  void KeyWaitOverChildText(Where where = Where::Current());

  // For the line editor: the next keystroke, waiting for it; nullopt at the
  // end of redirected input.
  std::optional<platform::Keystroke> WaitForKey();
  // A keystroke that already came with the last read, without waiting or
  // reading again (the batch of typed characters uses it).
  std::optional<platform::Keystroke> TakeWaiting();
  // Puts a keystroke back in front of the queue.
  void PutBack(platform::Keystroke key) { queue_.push_front(key); }

  void DiscardTypeAhead();
  // Queues `text` and Enter ahead of everything else, decoded as if the
  // terminal had sent it.
  void TypeAhead(std::string_view text);
  // Once a child runs: the characters typed ahead and not used go back
  // into the terminal's input, as the terminal sent them, for the child to
  // read, as many as the terminal's input can take. What it does not take
  // (or what is no character) is held for after the child. The terminal is
  // not read: it is the child's.
  void HandTypeAheadTo(platform::Terminal& terminal);
  // Before a hand-over: everything the terminal holds goes into the queue,
  // a paste that is still coming in to its pause.
  void TakeWaitingKeys();
  // After the child: what the terminal still holds, then the keys held.
  void TakeBackTypeAhead();
  // Asks the terminal where its cursor is and waits for the answer; keys
  // typed meanwhile stay queued. Nothing is asked of a terminal that is
  // silent, or that still owes the answer to a question given up on (the
  // caller then keeps the position it last knew). An end signal that comes
  // meanwhile is acted on by the next read, after the answer, so that no
  // answer is left for the operator's shell.
  std::optional<std::pair<int, int>> QueryCursorPosition();
  // Reads the terminal until every cursor question sent is answered or the
  // time their answers may take is over, the keys typed meanwhile queued:
  // before the terminal goes to anyone else, or, OverChildText, as long as
  // an answer is ever waited for. Paints nothing and raises nothing: a
  // resize or an end signal is acted on by the next read.
  enum class AnswerWait { BeforeHandOver, OverChildText };
  void AwaitCursorAnswers(AnswerWait wait = AnswerWait::BeforeHandOver);

 private:
  // Reads one event from the key source, waiting up to timeout_ms.
  // Returns false on a timeout with nothing new.
  bool Pump(int timeout_ms);
  // Where an event was read: the source of the keys, or the terminal that
  // answers a cursor position query while the keys come from standard input.
  enum class EventFrom { KeySource, ReportTerminal };
  void HandleEvent(const platform::InputEvent& event, EventFrom from);
  void TakeStdinBytes(const std::string& bytes);
  std::optional<platform::Keystroke> PollOnce();
  // Paints before a wait; the first time, asks where the cursor is too.
  void FlushBeforeWait();
  platform::ByteSource* ReportSource() { return from_stdin_ ? tty_ : &keys_; }
  // The terminal's count of the questions it was sent.
  platform::CursorQuestions& Questions();

  TextConsole& console_;
  platform::ByteSource& keys_;
  bool from_stdin_;
  platform::ByteSource* tty_;
  platform::KeyDecoder decoder_;
  std::deque<platform::Keystroke> queue_;
  std::deque<platform::Keystroke> held_;  // typed ahead, for after the child
  int deferred_end_ = 0;                  // an end signal taken while a report was awaited
  bool deferred_resize_ = false;          // a resize seen then, or during a pause over text the grid lacks
  bool hold_resizes_ = false;             // in such a pause
  bool end_of_input_ = false;
  bool last_was_cr_ = false;
  bool asked_ahead_ = false;  // the question that goes out with the first paint
  // The answer to the newest question, once every one is answered.
  std::optional<platform::CursorReport> last_answer_;
  platform::CursorQuestions no_terminal_;  // without a terminal nothing is asked
  // The last read may have left bytes behind (it filled its buffer), so a
  // look for waiting keys must ask the source again.
  bool more_may_wait_ = true;
};

// The key text of a keystroke: one byte, or 0 and the scan code.
std::string KeyText(platform::Keystroke key);

}  // namespace kx::console
