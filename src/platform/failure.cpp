// SPDX-License-Identifier: MIT
#include "platform/failure.hpp"

#include <string_view>

namespace kx::platform {
namespace {

// The place of the outermost service call in progress; its name is worked
// out only when a failure reports it.
std::optional<SourcePlace> g_outermost;

std::uint16_t HashName(std::string_view path) {
  // Only the file's own name, so the digits do not depend on where the
  // source tree was checked out.
  if (const auto slash = path.find_last_of('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t h = 2166136261u;
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

}  // namespace

CallSite CallSite::From(const SourcePlace& where) {
  return CallSite{HashName(where.file), static_cast<std::uint16_t>(where.line)};
}

ServiceCall::ServiceCall(const SourcePlace& where) {
  if (!g_outermost) {
    g_outermost = where;
    outermost_ = true;
  }
}

ServiceCall::~ServiceCall() {
  if (outermost_) g_outermost.reset();
}

std::optional<CallSite> ServiceCall::Outermost() {
  if (!g_outermost) return std::nullopt;
  return CallSite::From(*g_outermost);
}

Failure::Failure(FailureCode code, const SourcePlace& where)
    : code_(code), site_(ServiceCall::Outermost().value_or(CallSite::From(where))) {}

}  // namespace kx::platform
