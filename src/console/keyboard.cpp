// SPDX-License-Identifier: MIT
#include "console/keyboard.hpp"

#include <utility>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/escape_sequences.hpp"
#include "platform/failure.hpp"

namespace kx::console {

using platform::InputEvent;
using platform::Keystroke;

namespace {
// A paste that brings nothing for this long has ended.
constexpr int kPasteQuietMs = 20;
}  // namespace

std::string KeyText(Keystroke key) {
  if (key.IsExtended()) return std::string{'\0', static_cast<char>(key.code)};
  return std::string(1, static_cast<char>(key.code));
}

Keyboard::Keyboard(TextConsole& console, platform::ByteSource& keys, bool keys_from_stdin, platform::ByteSource* tty)
    : console_(console), keys_(keys), from_stdin_(keys_from_stdin), tty_(tty) {}

void Keyboard::TakeStdinBytes(const std::string& bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool after_cr = last_was_cr_;
    last_was_cr_ = b == '\r';
    if (b == '\n') {
      // A lone LF (a POSIX text file) ends a line as CR does. The LF of a
      // CR LF pair is Ctrl+J: nothing in an answer, a key of its own in a
      // key wait.
      queue_.push_back(Keystroke::Char(after_cr ? '\n' : '\r'));
    } else if (b != 0) {
      // 0x7F too is a character here: only the terminal's key sends it as Backspace.
      queue_.push_back(Keystroke::Char(b));
    }
  }
}

void Keyboard::HandleEvent(const InputEvent& event, EventFrom from) {
  // Bytes and their end from redirected standard input are its text, not a terminal's.
  const bool stdin_text = from == EventFrom::KeySource && from_stdin_;
  std::vector<Keystroke> keys;
  switch (event.kind) {
    case InputEvent::Kind::Bytes:
      if (stdin_text) {
        TakeStdinBytes(event.bytes);
        return;
      }
      decoder_.ExpectCursorReports(Questions().outstanding());
      decoder_.Feed(event.bytes, keys);
      break;
    case InputEvent::Kind::Timeout:
      decoder_.ExpectCursorReports(Questions().outstanding());
      if (decoder_.HasPartial()) decoder_.TimeOut(keys);
      break;
    case InputEvent::Kind::EndOfInput:
      if (stdin_text) {
        end_of_input_ = true;
        return;
      }
      throw platform::TerminalGone{};  // the terminal hung up
    case InputEvent::Kind::Interrupt: queue_.push_back(Keystroke::CtrlBreak()); return;
    case InputEvent::Kind::WindowChanged:
      if (hold_resizes_) {
        deferred_resize_ = true;
      } else {
        console_.RepaintIfResized();
      }
      return;
    case InputEvent::Kind::Terminate: throw platform::SignalEnd{event.signal_number};
  }
  // Each report answers the oldest question; the last one, the newest.
  for (const platform::CursorReport& report : decoder_.TakeCursorReports()) {
    Questions().Answered();
    if (Questions().outstanding() == 0) last_answer_ = report;
  }
  // Keys typed on the terminal while standard input supplies the answers are not the operator's answers.
  if (!from_stdin_) queue_.insert(queue_.end(), keys.begin(), keys.end());
}

platform::CursorQuestions& Keyboard::Questions() {
  platform::Terminal* terminal = console_.terminal();
  return terminal ? terminal->cursor_questions() : no_terminal_;
}

bool Keyboard::Pump(int timeout_ms) {
  if (deferred_end_ != 0) throw platform::SignalEnd{std::exchange(deferred_end_, 0)};
  if (!hold_resizes_ && std::exchange(deferred_resize_, false)) console_.RepaintIfResized();
  const std::size_t before = queue_.size();
  const InputEvent event = keys_.Next(timeout_ms);
  if (event.kind == InputEvent::Kind::Bytes) console_.InputArrived();
  more_may_wait_ = event.kind != InputEvent::Kind::Bytes || event.bytes.size() >= platform::kReadChunkBytes;
  HandleEvent(event, EventFrom::KeySource);
  return event.kind != InputEvent::Kind::Timeout || queue_.size() != before;
}

std::optional<Keystroke> Keyboard::PollOnce() {
  if (queue_.empty() && !end_of_input_) {
    while (Pump(0) && queue_.empty() && !end_of_input_) {
    }
    // A lone Esc is only known once the rest of a sequence fails to come.
    if (queue_.empty() && decoder_.HasPartial()) Pump(platform::KeyDecoder::kEscTimeoutMs);
  }
  if (queue_.empty()) return std::nullopt;
  const Keystroke key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<Keystroke> Keyboard::TakeWaiting() {
  // A read that did not fill its buffer took everything that had arrived;
  // asking again would cost a system call for each typed key.
  if (queue_.empty() && !more_may_wait_ && !decoder_.HasPartial()) return std::nullopt;
  return PollOnce();
}

bool Keyboard::KeyWaiting() {
  if (queue_.empty() && !end_of_input_) {
    while (Pump(0) && queue_.empty() && !end_of_input_) {
    }
  }
  return !queue_.empty();
}

namespace {

// Holds `flag` set for a scope, the old value back at its end.
class HeldFor {
 public:
  explicit HeldFor(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
  ~HeldFor() { flag_ = old_; }
  HeldFor(const HeldFor&) = delete;
  HeldFor& operator=(const HeldFor&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

void Keyboard::WaitForKeyUnpainted() {
  const HeldFor holding(hold_resizes_);
  while (queue_.empty() && !end_of_input_) {
    Pump(decoder_.HasPartial() ? platform::KeyDecoder::kEscTimeoutMs : -1);
  }
  if (!queue_.empty()) queue_.pop_front();
}

std::optional<Keystroke> Keyboard::WaitForKey() {
  for (;;) {
    if (!queue_.empty()) {
      const Keystroke key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (end_of_input_) return std::nullopt;
    // What is drawn shows before the program waits; while keys typed ahead
    // are still queued, the screens they pass over are not painted.
    // Redirected output also gathers while its keys are read ahead (a
    // regular file): taking the next one waits for nothing.
    if (!(console_.output_to_stdout() && keys_.HoldsReadAhead())) FlushBeforeWait();
    Pump(decoder_.HasPartial() ? platform::KeyDecoder::kEscTimeoutMs : -1);
  }
}

std::string Keyboard::KeyPoll(Where where) {
  platform::ServiceCall call(where);
  if (queue_.empty()) console_.Flush();
  for (;;) {
    const std::optional<Keystroke> key = PollOnce();
    if (!key) {
      if (end_of_input_) throw platform::NormalEnd{};
      return "";
    }
    if (!key->IsCtrlBreak()) return KeyText(*key);  // Ctrl+Break is dropped here
  }
}

void Keyboard::KeyWait(Where where) {
  platform::ServiceCall call(where);
  for (;;) {
    const std::optional<Keystroke> key = WaitForKey();
    if (!key) throw platform::NormalEnd{};
    if (!key->IsCtrlBreak()) return;
  }
}

void Keyboard::KeyWaitOverChildText(Where where) {
  const HeldFor holding(hold_resizes_);
  console_.Flush();  // the pause shows while its keys wait for the answer
  AwaitCursorAnswers(AnswerWait::OverChildText);
  KeyWait(where);
}

void Keyboard::DiscardTypeAhead() {
  if (from_stdin_) return;  // redirected answers are not type-ahead
  while (Pump(0)) {
  }
  std::vector<Keystroke> dropped;
  decoder_.TimeOut(dropped);
  queue_.clear();
  held_.clear();
}

void Keyboard::TypeAhead(std::string_view text) {
  std::vector<Keystroke> keys;
  platform::KeyDecoder decoder;
  decoder.Feed(text, keys);
  decoder.TimeOut(keys);
  keys.push_back(Keystroke::Char('\r'));
  queue_.insert(queue_.begin(), keys.begin(), keys.end());
}

void Keyboard::HandTypeAheadTo(platform::Terminal& terminal) {
  if (from_stdin_) return;  // redirected answers are not the terminal's keys
  // Nothing is read here: the child's group holds the terminal now, and a
  // read from the background fails with EIO (taken for a hang-up) or stops
  // the program on SIGTTIN. What the terminal held was taken while still
  // raw (TakeWaitingKeys); what came since was typed for the child.
  if (decoder_.HasPartial()) return;  // half a key sequence: all stays for after the child
  // Whole keys only, as many as the terminal's input can take: beyond its
  // line mode's queue the terminal drops what is typed in.
  const std::size_t room = terminal.TypeInRoom();
  std::string bytes;
  std::vector<std::size_t> key_ends;  // where each key's bytes end
  for (const Keystroke key : queue_) {
    if (!key.IsCharacter()) break;
    std::string key_bytes;
    if (key.code >= 0x80 && terminal.Utf8()) {
      platform::AppendUtf8(platform::Cp437ToUnicode(key.code), key_bytes);
    } else {
      key_bytes += static_cast<char>(key.code);
    }
    if (bytes.size() + key_bytes.size() > room) break;
    bytes += key_bytes;
    key_ends.push_back(bytes.size());
  }
  const std::size_t keys = key_ends.size();
  if (bytes.empty()) return;
  const std::size_t typed = terminal.TypeIn(bytes);
  std::size_t keys_typed = 0;
  for (std::size_t i = 0; i < keys && key_ends[i] <= typed; ++i) keys_typed = i + 1;
  if (keys_typed == 0) return;  // refused: the keys stay here, in their order
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(keys_typed));
  // The rest would come before what the child leaves unread: held apart.
  held_.insert(held_.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

void Keyboard::TakeWaitingKeys() {
  if (from_stdin_) return;
  while (Pump(0)) {
  }
  // A paste may still be coming in (the kernel passes it on in pieces).
  if (!queue_.empty()) {
    while (Pump(kPasteQuietMs)) {
    }
  }
}

void Keyboard::TakeBackTypeAhead() {
  if (held_.empty()) return;
  while (Pump(0)) {
  }
  queue_.insert(queue_.end(), held_.begin(), held_.end());
  held_.clear();
}

void Keyboard::FlushBeforeWait() {
  if (std::exchange(asked_ahead_, true) || !ReportSource() || !console_.terminal() || !Questions().MayAsk()) {
    console_.Flush();
    return;
  }
  // Nobody waits for this answer now: it comes while the operator reads the
  // screen, and tells whether the terminal answers at all and how fast.
  console_.Flush(platform::escape::kCursorPositionRequest);
}

void Keyboard::AwaitCursorAnswers(AnswerWait wait) {
  platform::ByteSource* source = ReportSource();
  platform::CursorQuestions& questions = Questions();
  const EventFrom from = source == &keys_ ? EventFrom::KeySource : EventFrom::ReportTerminal;
  const bool longest = wait == AnswerWait::OverChildText;
  if (!longest) questions.WaitStarts();
  while (source && questions.outstanding() > 0) {
    const int left_ms = longest ? questions.LongestWaitLeftMs() : questions.WaitLeftMs();
    if (left_ms == 0) break;
    const InputEvent event = source->Next(left_ms);
    if (event.kind == InputEvent::Kind::Timeout) break;
    if (event.kind == InputEvent::Kind::EndOfInput) return;  // hung up: nothing can be left in it
    if (event.kind == InputEvent::Kind::Terminate) {
      deferred_end_ = event.signal_number;  // acted on by the next read, after the answer
      continue;
    }
    if (event.kind == InputEvent::Kind::WindowChanged) {
      deferred_resize_ = true;  // no paint in the middle of a hand-over or an end
      continue;
    }
    HandleEvent(event, from);
  }
  if (questions.outstanding() > 0) questions.WaitRanOut();
}

std::optional<std::pair<int, int>> Keyboard::QueryCursorPosition() {
  platform::Terminal* terminal = console_.terminal();
  if (!ReportSource() || !terminal || !Questions().MayAsk()) return std::nullopt;
  last_answer_.reset();
  terminal->Write(platform::escape::kCursorPositionRequest);
  AwaitCursorAnswers();
  if (Questions().outstanding() > 0 || !last_answer_) return std::nullopt;
  return std::pair{last_answer_->row, last_answer_->col};
}

}  // namespace kx::console
