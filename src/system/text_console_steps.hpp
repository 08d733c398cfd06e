// SPDX-License-Identifier: MIT
// The console's part in the terminal session: what the session calls when
// the terminal goes to a child and comes back.
#pragma once

#include "console/keyboard.hpp"
#include "console/text_console.hpp"
#include "platform/host.hpp"

namespace kx::system {

class TextConsoleSteps : public platform::ConsoleSteps {
 public:
  TextConsoleSteps(console::TextConsole& console, console::Keyboard& keyboard, platform::Terminal* terminal,
                   platform::ByteSource* stdin_input)
      : console_(console), keyboard_(keyboard), terminal_(terminal), stdin_(stdin_input) {}

  void PaintLastFrame() override { console_.PaintLastFrame(); }
  void HandBack() override { console_.HandBack(); }
  void GiveBackReadAhead() override {
    if (stdin_) stdin_->GiveBackReadAhead();
  }
  void TakeWaitingKeys() override { keyboard_.TakeWaitingKeys(); }
  void TypeAheadIntoChild() override {
    // In the operator's line mode, so that the keys are taken as typed there.
    if (terminal_) keyboard_.HandTypeAheadTo(*terminal_);
  }
  void TakeBackTypeAhead() override { keyboard_.TakeBackTypeAhead(); }
  void AskCursorPosition() override;
  void AwaitCursorAnswers() override { keyboard_.AwaitCursorAnswers(); }
  void SendReset() override { console_.SendReset(); }
  void ForgetScreen() override { console_.ForgetTerminal(); }
  void Repaint() override { console_.Repaint(); }

  // Whether a take-back asks where the child left the cursor: not when the
  // next screen clears and places everything itself (the menu after a shell
  // drop), which would only wait for the answer; when the next screen
  // depends on how the child ends, only once it has failed.
  enum class PositionWanted { Always, IfChildFails, Never };
  void WantPosition(PositionWanted wanted) {
    wanted_ = wanted;
    child_failed_ = false;
  }
  void ChildEndSeen(bool failed) override { child_failed_ = failed; }

 private:
  bool AsksCursorPosition() const {
    return wanted_ == PositionWanted::Always || (wanted_ == PositionWanted::IfChildFails && child_failed_);
  }
  console::TextConsole& console_;
  console::Keyboard& keyboard_;
  platform::Terminal* terminal_;
  platform::ByteSource* stdin_;
  PositionWanted wanted_ = PositionWanted::Always;
  bool child_failed_ = false;
};

}  // namespace kx::system
