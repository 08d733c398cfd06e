// A recording host for the benchmarks: scripted keys, a terminal that keeps
// what is sent, a launcher that starts nothing.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kx::bench {

// A negative timeout_ms means wait without limit, which an empty script could never satisfy, so
// Next(-1) then gives EndOfInput while Next(50) gives Timeout at once, without sleeping.
class ScriptedKeys : public platform::ByteSource {
 public:
  platform::InputEvent Next(int timeout_ms) override {
    if (events.empty()) {
      return {timeout_ms < 0 ? platform::InputEvent::Kind::EndOfInput : platform::InputEvent::Kind::Timeout, {}, 0};
    }
    // A queued event goes out whatever timeout_ms is, so a Pause gives Timeout even to Next(-1).
    platform::InputEvent e = events.front();
    events.pop_front();
    // Called after the pop and before the caller gets the event, so the hook sees only what is
    // still queued.
    if (on_take) on_take(e);
    return e;
  }
  void Bytes(std::string b) { events.push_back({platform::InputEvent::Kind::Bytes, std::move(b), 0}); }
  // Nothing more is waiting here: the keys before and after are typed apart.
  void Pause() { events.push_back({platform::InputEvent::Kind::Timeout, {}, 0}); }
  std::deque<platform::InputEvent> events;
  std::function<void(const platform::InputEvent&)> on_take;
};

class RecordingTerminal : public platform::Terminal {
 public:
  // Appends across calls and never clears, so the size before a paint must be noted to count that
  // paint alone.
  void Write(std::string_view bytes) override { written.append(bytes); }
  platform::TerminalSize Size() override { return {80, 25}; }
  bool Utf8() const override { return true; }
  void EnterRawMode() override {}
  void RestoreOperatorMode() override {}
  void AdoptCurrentModeAsOperators() override {}
  void ReclaimForeground() override {}
  std::string written;
};

class NullLauncher : public platform::Launcher {
 public:
  platform::LaunchResult Run(const platform::LaunchRequest&) override {
    if (on_run) on_run();
    return {};
  }
  void WriteAsChild(std::string_view) override {}
  std::function<void()> on_run;
};

class StillClock : public platform::Clock {
 public:
  // A fixed date keeps byte counts the same from day to day.
  platform::LocalDate Today() override { return {2001, 3, 5}; }
  void Pause(int) override {}
};

class FixedEnvironment : public platform::Environment {
 public:
  const std::vector<std::string>& Entries() const override { return entries; }
  std::string WorkingDirectory() const override { return "/"; }
  std::vector<std::string> entries = {"COMSPEC=/bench/COMMAND.COM"};
};

// The host points into this object's own members, so a copy's host would still use the original's.
struct BenchHost {
  BenchHost() {
    host.terminal = &terminal;
    host.tty_input = &keys;
    // Both inputs share one queue, so keys leave in script order whichever is read.
    host.stdin_input = &keys;
    host.standard_output = nullptr;
    host.launcher = &launcher;
    host.clock = &clock;
    host.environment = &environment;
  }
  ScriptedKeys keys;
  RecordingTerminal terminal;
  NullLauncher launcher;
  StillClock clock;
  FixedEnvironment environment;
  platform::Host host;
};

}  // namespace kx::bench
