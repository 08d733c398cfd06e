// SPDX-License-Identifier: MIT
// The line prompt and the number prompt: the prompt text, the line editor
// on screen, and the redo sequence for an answer that is not one item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.hpp"
#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/text_console.hpp"

namespace kx::console {

class Prompts {
 public:
  using Where = platform::SourcePlace;
  // The texts the prompts write come from the program's message table and
  // its phrases.
  struct Texts {
    std::function<std::string(platform::FailureCode code)> failure_message;  // of the conversion errors
    std::string redo_from_start;
  };

  Prompts(TextConsole& console, Keyboard& keyboard, Texts texts);

  std::string LinePrompt(std::string_view prompt, bool question_mark, Where where = Where::Current());
  float NumberPrompt(std::string_view prompt, bool question_mark, Where where = Where::Current());

  // Lets the operator edit one answer line at the print position; returns it
  // when Enter finishes it. Throws BreakRequested on Ctrl+C or Ctrl+Break,
  // and run-time error 62 at the end of redirected input.
  std::string EditAnswer();

 private:
  void WritePrompt(std::string_view prompt, bool question_mark);
  void Redo(platform::FailureCode failure);

  TextConsole& console_;
  Keyboard& keyboard_;
  Texts texts_;
};

}  // namespace kx::console
