// How a service ends the program: a failure code with the call site that
// led to it, or one of the other endings the start-up frame handles.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>

namespace kx::platform {

// A place in the source, taken as a default argument at the call site.
// (std::source_location is not usable with every supported compiler.)
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourcePlace Current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};

// A stable name for a place in the source: four hex digits from the file's
// name and four from the line, the same on every run and build.
struct CallSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  static CallSite From(const SourcePlace& where);
  friend bool operator==(const CallSite&, const CallSite&) = default;
};

// Marks a service call made by the program's front end. While one is in
// progress, the outermost one's site is what a failure reports.
class ServiceCall {
 public:
  explicit ServiceCall(const SourcePlace& where);
  ~ServiceCall();
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;
  static std::optional<CallSite> Outermost();

 private:
  bool outermost_ = false;
};

// A failure raised by a service; the code is a key of the message table.
class Failure : public std::exception {
 public:
  explicit Failure(std::uint16_t code, const SourcePlace& where = SourcePlace::Current());
  std::uint16_t code() const { return code_; }
  CallSite site() const { return site_; }
  const char* what() const noexcept override { return "kaldorex failure"; }

 private:
  std::uint16_t code_;
  CallSite site_;
};

// The program's normal end (also a key poll at the end of redirected input).
struct NormalEnd {};

// Ctrl+C or Ctrl+Break at a prompt; the cursor already stands at the end of the answer.
struct BreakRequested {};

// SIGTERM or SIGHUP: the orderly end without the return prompt, then death by that signal.
struct SignalEnd {
  int signal_number = 0;
};

// The terminal went away (hang-up, EIO or EPIPE): end quietly, as a hang-up.
struct TerminalGone {};

}  // namespace kx::platform
