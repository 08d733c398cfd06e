// SPDX-License-Identifier: MIT
// The key decoder while cursor position reports are awaited: bytes whole
// and split must give the same keystrokes and the same reports, and never
// more reports than were awaited.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.hpp"

namespace {

struct Decoded {
  std::vector<kx::platform::Keystroke> keys;
  std::vector<std::pair<int, int>> reports;
};

Decoded Decode(std::string_view bytes, std::size_t step, std::size_t awaited) {
  kx::platform::KeyDecoder decoder;
  decoder.ExpectCursorReports(awaited);
  Decoded out;
  const auto take = [&] {
    for (const auto& report : decoder.TakeCursorReports()) out.reports.emplace_back(report.row, report.col);
  };
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    decoder.Feed(bytes.substr(i, step), out.keys);
    take();
  }
  decoder.TimeOut(out.keys);
  take();
  if (decoder.HasPartial()) std::abort();
  if (out.reports.size() > awaited) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const std::size_t awaited = (data[0] >> 3) % 4;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const Decoded whole = Decode(bytes, bytes.size() + 1, awaited);
  const Decoded split = Decode(bytes, step, awaited);
  if (whole.keys != split.keys) std::abort();
  if (whole.reports != split.reports) std::abort();
  return 0;
}
