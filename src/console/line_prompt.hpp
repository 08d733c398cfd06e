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
#include "console/text_output.hpp"

namespace kx::console {

class Prompts {
 public:
  using Where = platform::SourcePlace;
  // The texts of the conversion errors come from the program's message table.
  using MessageText = std::function<std::string(std::uint16_t code)>;

  Prompts(TextConsole& console, Keyboard& keyboard, MessageText message_text);

  std::string LinePrompt(std::string_view prompt, bool question_mark, Where where = Where::Current());
  float NumberPrompt(std::string_view prompt, bool question_mark, Where where = Where::Current());

  // Lets the operator edit one answer line at the print position; returns it
  // when Enter finishes it. Throws BreakRequested on Ctrl+C or Ctrl+Break,
  // and run-time error 62 at the end of redirected input.
  std::string EditAnswer();

 private:
  void WritePrompt(std::string_view prompt, bool question_mark);
  void Redo(std::uint16_t message_code);

  TextConsole& console_;
  Keyboard& keyboard_;
  MessageText message_text_;
};

}  // namespace kx::console
