// Runs one command text through the command interpreter and waits for it:
// the screen and the terminal are handed to the child and taken back.
#pragma once

#include <string_view>

#include "platform/failure.hpp"
#include "console/keyboard.hpp"
#include "console/text_output.hpp"
#include "platform/host.hpp"
#include "system/interpreter.hpp"

namespace kx::system {

inline constexpr std::size_t kMaxCommandLength = 124;

class CommandRunner {
 public:
  using Where = platform::SourcePlace;

  CommandRunner(console::TextConsole& console, console::Keyboard& keyboard, platform::Host& host,
                Interpreter& interpreter);

  void Run(std::string_view command, Where where = Where::Current());

 private:
  class Session;

  console::TextConsole& console_;
  console::Keyboard& keyboard_;
  platform::Host& host_;
  Interpreter& interpreter_;
};

}  // namespace kx::system
