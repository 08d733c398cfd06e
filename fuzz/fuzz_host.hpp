// A minimal host for the fuzz targets: scripted bytes, no terminal.
#pragma once

#include <deque>
#include <string>

#include "platform/host.hpp"

namespace kx::fuzz {

// Feeds a fuzz target from a string held in memory, cut into short reads, and gives it a fixed
// date and a clock whose pauses take no time.
class ScriptedInput : public platform::ByteSource {
 public:
  explicit ScriptedInput(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::InputEvent Next(int timeout_ms) override {
    if (bytes_.empty()) {
      // A negative timeout gets EndOfInput once the bytes are gone, so a read without a limit
      // still finishes.
      return {timeout_ms < 0 ? platform::InputEvent::Kind::EndOfInput : platform::InputEvent::Kind::Timeout, {}, 0};
    }
    // The next byte sets the read's length: 'C' is 67, so 1 + 67 % 5 gives 3 bytes. The unsigned
    // cast keeps bytes above 127 from giving a negative remainder.
    const std::size_t n = std::min<std::size_t>(bytes_.size(), 1 + static_cast<unsigned char>(bytes_[0]) % 5);
    platform::InputEvent e{platform::InputEvent::Kind::Bytes, bytes_.substr(0, n), 0};
    bytes_.erase(0, n);
    return e;
  }

 private:
  std::string bytes_;
};

class StillClock : public platform::Clock {
 public:
  platform::LocalDate Today() override { return {2001, 3, 5}; }
  void Pause(int) override {}
};

}  // namespace kx::fuzz
