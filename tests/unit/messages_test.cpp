// SPDX-License-Identifier: MIT
#include "system/messages.hpp"

#include <gtest/gtest.h>

#include "system/phrases.hpp"

namespace kx::system {
namespace {

// The codes by their numbers, so that a wrong value in FailureCode shows here.
TEST(MessageTable, EveryFailureCodeHasItsText) {
  // The number is written out beside the enumerator instead of being taken from it, so a changed
  // enumerator value fails the NumberOf check even when a text is still found for it.
  struct Case {
    FailureCode code;
    std::uint16_t number;
    std::string_view text;
  };
  // The last row builds its code straight from the number 200 and expects "Unprintable error": a
  // code without a text of its own still gets one, so callers need no empty case.
  const Case cases[] = {
      {FailureCode::IllegalFunctionCall, 5, "Illegal function call"},
      {FailureCode::Overflow, 6, "Overflow"},
      {FailureCode::OutOfMemory, 7, "Out of memory"},
      {FailureCode::TypeMismatch, 13, "Type mismatch"},
      {FailureCode::InputPastEndOfFile, 62, "Input past end of file"},
      {FailureCode::DiskMediaError, 72, "Disk-media error"},
      {FailureCode::Break, 0x800D, "*Break*"},
      {FailureCode::StringSpaceCorrupt, 0x9000, "String space corrupt"},
      {FailureCode::FarHeapCorrupt, 0x9804, "Far heap corrupt"},
      {FailureCode::IntegerDivideByZero, 0x9A03, "R6003\r\n- integer divide by 0\r\n"},
      {FailureCode{200}, 200, "Unprintable error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::NumberOf(c.code), c.number);
    EXPECT_EQ(FailureMessage(c.code), c.text) << c.number;
  }
  // A run-time error's text is entry 0x1000 + code.
  EXPECT_EQ(LookupMessage(0x1000 + 5), "Illegal function call");
  // The bare code is no key: 0x1005 finds the text and 5 finds nothing. LookupMessage answers
  // nullopt here and leaves the fallback text to FailureMessage.
  EXPECT_EQ(LookupMessage(5), std::nullopt);
}

TEST(Phrases, EachPhraseHasItsText) {
  EXPECT_EQ(PhraseText(Phrase::BadCommand), "Bad command or file name");
  EXPECT_EQ(PhraseText(Phrase::RedoFromStart), "Redo from start");
  EXPECT_EQ(PhraseText(Phrase::TerminalCannotShowScreen),
            "kaldorex: this terminal (TERM=dumb) cannot show the menu's screen");
}

}  // namespace
}  // namespace kx::system
