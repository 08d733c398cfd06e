// SPDX-License-Identifier: MIT
// Hooks for the end-to-end tests of the fault path, in builds made with
// KALDOREX_TEST_HOOKS only; never in a normal build.
#pragma once

#ifdef KALDOREX_TEST_HOOKS

namespace kx::platform {

// Whether the environment asks for a crash after the first screen (KALDOREX_TEST_CRASH).
bool TestCrashRequested();

// Crashes as a fault in the program would: SIGSEGV.
void CrashForTest();

}  // namespace kx::platform

#endif
