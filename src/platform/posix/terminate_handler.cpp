// SPDX-License-Identifier: MIT
// The handler std::terminate calls, in place of the C++ run-time's verbose
// one, in a release that links the run-time statically: the verbose handler
// names the uncaught exception's type through the run-time's demangler, and
// with it some 40 KB of code came into every instance. This one says the
// same in words, with the exception's own text when it has one, then aborts
// (the crash path puts the terminal back).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

void Say(const char* text) {
  const ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

namespace __gnu_cxx {

// The run-time's default terminate handler refers to this name (declared in
// <exception>); defined here, the run-time's own and its demangler are not
// linked in.
void __verbose_terminate_handler() {  // NOLINT: the run-time's name
  static bool terminating = false;
  if (!terminating && std::current_exception()) {
    terminating = true;
    Say("terminate called after an exception that was not caught");
    try {
      throw;
    } catch (const std::exception& e) {
      Say(": ");
      Say(e.what());
    } catch (...) {
    }
    Say("\n");
  } else {
    Say("terminate called without an active exception\n");
  }
  std::abort();
}

}  // namespace __gnu_cxx
