// Builds the real host and hands control to start-up.
#include <csignal>
#include <cstdlib>

#include "app/screens.hpp"
#include "platform/posix_host.hpp"
#include "system/startup.hpp"

int main() {
  kx::platform::PosixHost posix;
  std::function<void(kx::system::Services&)> routine = kx::app::MainRoutine;
#ifdef KALDOREX_TEST_HOOKS
  // Test builds only: a crash after the first screen, for the tests of the fault path.
  if (std::getenv("KALDOREX_TEST_CRASH")) {
    routine = [](kx::system::Services& s) {
      s.console.ClearScreen();
      s.console.Flush();
      std::raise(SIGSEGV);
    };
  }
#endif
  const kx::system::ExitPlan plan = kx::system::RunProgram(posix.host(), routine);
  posix.Finish(plan.signal_number);
  return plan.status;
}
