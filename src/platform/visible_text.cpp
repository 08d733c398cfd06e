// SPDX-License-Identifier: MIT
#include "platform/visible_text.hpp"

#include "platform/utf8.hpp"

namespace kx::platform {
namespace {

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

void AppendEscaped(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

bool IsControl(char32_t ch) { return ch < 0x20 || ch == kDelete || (ch >= kFirstC1 && ch <= kLastC1); }

}  // namespace

std::string VisibleText(std::string_view text, std::size_t most_bytes) {
  std::string out;
  out.reserve(text.size() < most_bytes ? text.size() : most_bytes);
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Char decoded = DecodeUtf8(text.substr(at));
    // Cut short at the end of the text: its bytes are shown, not taken.
    const std::size_t length = decoded.status == Utf8Char::Status::Incomplete ? text.size() - at : decoded.length;
    if (at + length > most_bytes) {
      out += "...";
      break;
    }
    const std::string_view bytes = text.substr(at, length);
    if (decoded.status == Utf8Char::Status::Ok && !IsControl(decoded.ch)) {
      out += bytes;
    } else {
      AppendEscaped(bytes, out);
    }
    at += length;
  }
  return out;
}

}  // namespace kx::platform
