// SPDX-License-Identifier: MIT
// The terminal lender the interpreter is given where no terminal is to be
// handed over: it only counts how often it was asked to hand it over.
#pragma once

#include "system/interpreter.hpp"

namespace kx::test {

class FakeTerminalLender : public system::TerminalLender {
 public:
  void HandOver() override { ++hand_overs; }
  int hand_overs = 0;
};

}  // namespace kx::test
