// SPDX-License-Identifier: MIT
#include "platform/utf8.hpp"

#include <cstdint>

namespace kx::platform {
namespace {

constexpr std::uint32_t kContinuationMask = 0xC0;
constexpr std::uint32_t kContinuationBits = 0x80;
constexpr std::uint32_t kPayloadMask = 0x3F;

// How many bytes a character with this lead byte has; 0 for none.
std::size_t LengthFromLead(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  // 0xF4 is the last lead, as Unicode ends at U+10FFFF.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char Continuation(std::uint32_t bits) { return static_cast<char>(kContinuationBits | (bits & kPayloadMask)); }

}  // namespace

void AppendUtf8(char32_t ch, std::string& out) {
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += Continuation(c);
  } else if (c < 0x10000) {
    // U+20AC, for example, gives 0xE2 here, then 0x82 and 0xAC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += Continuation(c >> 6);
    out += Continuation(c);
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += Continuation(c >> 12);
    out += Continuation(c >> 6);
    out += Continuation(c);
  }
}

Utf8Char DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = LengthFromLead(lead);
  if (length == 0) return {Utf8Char::Status::Invalid, 0, 1};
  if (length == 1) return {Utf8Char::Status::Ok, lead, 1};
  // Drops the length marker from the lead: the mask is 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  char32_t ch = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Tested byte by byte, so a wrong byte is found before the end is: E2 82 is Incomplete, but E2
    // 28 is Invalid.
    if (i >= bytes.size()) return {Utf8Char::Status::Incomplete, 0, 0};
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Length i leaves the offending byte unskipped, as it may start a character itself: E2 28
    // skips one byte and 28 decodes next.
    if ((c & kContinuationMask) != kContinuationBits) return {Utf8Char::Status::Invalid, 0, i};
    ch = (ch << 6) | (c & kPayloadMask);
  }
  return {Utf8Char::Status::Ok, ch, length};
}

}  // namespace kx::platform
