// SPDX-License-Identifier: MIT
// Small hand-written fakes of the host, and a rig that builds the real
// services over them. The tests, the fuzz targets and the benchmarks share them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/keystroke.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/terminal_session.hpp"
#include "support/keys.hpp"
#include "system/startup.hpp"

namespace kx::test {

class FakeInput : public platform::ByteSource {
 public:
  platform::InputEvent Next(int timeout_ms) override;
  void Bytes(std::string bytes) { events_.push_back({platform::InputEvent::Kind::Bytes, std::move(bytes), 0}); }
  void Event(platform::InputEvent::Kind kind, int signal_number = 0) { events_.push_back({kind, {}, signal_number}); }
  void Front(std::string bytes) { events_.push_front({platform::InputEvent::Kind::Bytes, std::move(bytes), 0}); }
  // Nothing more is waiting here: the keys before and after are typed apart.
  void Pause() { Event(platform::InputEvent::Kind::Timeout); }
  bool empty() const { return events_.empty(); }
  // With `read_ahead`, the scripted events stand for bytes a source has
  // already read (a redirected regular file): the next one waits for nothing.
  bool HoldsReadAhead() const override { return read_ahead && !events_.empty(); }
  bool read_ahead = false;

  // Called with each scripted event as the program takes it.
  std::function<void(const platform::InputEvent&)> on_take;
  // The timeout of every wait asked for, in order.
  std::vector<int> timeouts;

 private:
  std::deque<platform::InputEvent> events_;
};

// A terminal that records what is sent and answers cursor position queries.
// Its session follows the real mode table: the console's steps are carried
// out, every other step is only recorded (by its name, in `modes`).
// The terminal's own steps, recorded by name (the console's too, as the
// walker reaches them): nothing is set anywhere.
class RecordingControl : public platform::TerminalControl {
 public:
  void EnterMode(platform::TerminalMode) override {}
  bool BeforeStep(platform::TerminalStep step) override {
    steps.emplace_back(platform::StepName(step));
    if (on_step) on_step(step);
    return true;
  }
  std::optional<platform::TerminalEvent> Do(platform::TerminalStep) override { return std::nullopt; }
  void DieBy(int signal_number) override { died_by = signal_number; }
  std::vector<std::string> steps;
  int died_by = 0;  // the signal the end's last step would die by
  // Called as each step is reached, before it is carried out: what the
  // terminal does at that moment (keys typed as the child takes it, say).
  std::function<void(platform::TerminalStep)> on_step;
};

class FakeTerminal : public platform::Terminal {
 public:
  explicit FakeTerminal(FakeInput& input) : input_(input) {}
  void Write(std::string_view bytes) override;
  platform::TerminalSize Size() override { return size; }
  bool Utf8() const override { return true; }
  platform::CursorQuestions& cursor_questions() override { return questions; }
  void SetConsoleSteps(platform::ConsoleSteps* steps) override { walker_.SetConsoleSteps(steps); }
  void Start() override { Fire(platform::TerminalEvent::Start); }
  void HandOver() override;
  void TakeBack() override { Fire(platform::TerminalEvent::ChildExited); }
  void End(int signal_number) override { walker_.End(signal_number); }

  // The session's mode now, as the real mode table moved it.
  platform::TerminalMode mode() const { return walker_.mode(); }

  platform::TerminalSize size{80, 25};
  std::string written;
  RecordingControl control;
  std::vector<std::string>& modes = control.steps;  // every step the walker reached
  std::pair<int, int> cursor{1, 1};                 // what a cursor position query reports
  bool answers_queries = true;
  platform::CursorQuestions questions;  // counted as the real session counts them

 private:
  void Fire(platform::TerminalEvent event) { walker_.Fire(event); }

  FakeInput& input_;
  platform::TerminalSession walker_{control};
};

class FakeOutput : public platform::StandardOutput {
 public:
  void Write(std::string_view bytes) override {
    ++writes;
    tally_.written += bytes.size();
    if (fail_with != 0) {
      // A device that takes nothing: every write fails with this errno.
      tally_.lost += bytes.size();
      if (tally_.error == 0) tally_.error = fail_with;
      return;
    }
    written.append(bytes);
  }
  platform::WriteTally Tally() const override { return tally_; }
  std::string written;
  int writes = 0;
  int fail_with = 0;

 private:
  platform::WriteTally tally_;
};

// Keeps what a child would inherit: the texts, the directory's files, and
// a report a test writes in place of the child.
class FakeInheritedFiles : public platform::InheritedFiles {
 public:
  bool AddText(int number, std::string_view text) override { return Add(number, std::string(text)); }
  bool AddReport(int number) override { return Add(number, ""); }
  bool AddDirectory(int number, const std::vector<platform::NamedText>& files) override {
    std::string all;
    for (const auto& f : files) all += f.text;
    return Add(number, all);
  }
  std::string Report() const override { return report; }
  std::string FailureText() const override { return fail ? "No space left on device" : ""; }

  bool Add(int number, std::string text) {
    if (fail) return false;
    texts.emplace_back(number, std::move(text));
    return true;
  }
  std::vector<std::pair<int, std::string>> texts;  // child's number, text
  std::string report;
  bool fail = false;  // every Add fails, as on a full disk
};

class RecordingLauncher : public platform::Launcher {
 public:
  platform::LaunchResult Run(const platform::LaunchRequest& request) override;
  std::unique_ptr<platform::InheritedFiles> MakeInheritedFiles(std::string_view) override {
    auto files = std::make_unique<FakeInheritedFiles>();
    files->fail = inherited_files_fail;
    return files;
  }
  bool inherited_files_fail = false;
  void WriteAsChild(std::string_view text) override { child_output.append(text); }
  // `end_signal` is pending from the `end_after_asks`-th question on.
  int PendingEndSignal() const override { return ++end_asks > end_after_asks ? end_signal : 0; }

  std::vector<platform::LaunchRequest> runs;
  std::string child_output;
  int end_signal = 0;
  int end_after_asks = 0;
  mutable int end_asks = 0;
  // Runs inside each launch; may change the fake terminal's cursor, say.
  std::function<platform::LaunchResult(const platform::LaunchRequest&)> on_run;
};

class FixedClock : public platform::Clock {
 public:
  platform::LocalDate Today() override { return today; }
  void Pause(int milliseconds) override { paused_ms += milliseconds; }
  platform::LocalDate today{2001, 3, 5};
  int paused_ms = 0;
};

class FakeEnvironment : public platform::Environment {
 public:
  const std::vector<std::string>& Entries() const override { return entries; }
  std::string WorkingDirectory() const override { return cwd; }
  std::vector<std::string> entries;
  std::string cwd = "/";
};

// The real services over fakes. Keys are typed before the program reads them.
struct Rig {
  Rig();
  // Builds the services; call after adjusting the fakes.
  system::Services& Services();
  // Runs start-up, the routine and the orderly end, as the program does.
  system::ExitPlan Run(const std::function<void(system::Services&)>& routine);

  void Type(std::string bytes) { keys.Bytes(std::move(bytes)); }

  FakeInput keys;
  FakeInput stdin_bytes;
  FakeTerminal terminal{keys};
  FakeOutput output;
  FakeOutput errors;  // standard error
  RecordingLauncher launcher;
  FixedClock clock;
  FakeEnvironment environment;
  platform::Host host;
  std::unique_ptr<system::Services> services;
};

}  // namespace kx::test
