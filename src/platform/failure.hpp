// SPDX-License-Identifier: MIT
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

// The failure codes the services raise and the report knows. The high byte
// is the class: 1-255 run-time errors, 0x80 phrases, 0x90 internal failures,
// 0x98 fatal errors, 0x9A low-level faults. 0 is no failure.
enum class FailureCode : std::uint16_t {
  None = 0,
  // Run-time errors.
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  TypeMismatch = 13,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  DeviceIoError = 57,
  InputPastEndOfFile = 62,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  // Ctrl+C or Ctrl+Break: the phrase "*Break*" is its report.
  Break = 0x800D,
  // Internal failures.
  StringSpaceCorrupt = 0x9000,
  OutOfStackSpace = 0x9007,
  // Fatal errors.
  RequiresDos210 = 0x9800,
  RunTimeInitialization = 0x9801,
  FatalOutOfMemory = 0x9802,
  MemoryArenaError = 0x9803,
  FarHeapCorrupt = 0x9804,
  // Low-level faults.
  StackOverflow = 0x9A00,
  FloatingPointNotLoaded = 0x9A02,
  IntegerDivideByZero = 0x9A03,
};

// The code's 16-bit number, as the report and the exit status read it.
constexpr std::uint16_t NumberOf(FailureCode code) { return static_cast<std::uint16_t>(code); }

// A failure raised by a service; its code is a key of the message table.
class Failure : public std::exception {
 public:
  explicit Failure(FailureCode code, const SourcePlace& where = SourcePlace::Current());
  FailureCode code() const { return code_; }
  CallSite site() const { return site_; }
  const char* what() const noexcept override { return "kaldorex failure"; }

 private:
  FailureCode code_;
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
