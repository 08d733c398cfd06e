// SPDX-License-Identifier: MIT
#include "platform/test_hooks.hpp"

#ifdef KALDOREX_TEST_HOOKS

#include <csignal>
#include <cstdlib>

namespace kx::platform {

bool TestCrashRequested() { return std::getenv("KALDOREX_TEST_CRASH") != nullptr; }

void CrashForTest() { std::raise(SIGSEGV); }

}  // namespace kx::platform

#endif
