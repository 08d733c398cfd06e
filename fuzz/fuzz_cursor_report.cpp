// SPDX-License-Identifier: MIT
// The key decoder while a cursor position report is awaited: bytes whole
// and split must give the same keystrokes and the same report.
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

Decoded Decode(std::string_view bytes, std::size_t step) {
  kx::platform::KeyDecoder decoder;
  decoder.ExpectCursorReport(true);
  Decoded out;
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    decoder.Feed(bytes.substr(i, step), out.keys);
    if (auto report = decoder.TakeCursorReport()) out.reports.emplace_back(report->row, report->col);
  }
  decoder.TimeOut(out.keys);
  if (auto report = decoder.TakeCursorReport()) out.reports.emplace_back(report->row, report->col);
  if (decoder.HasPartial()) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const Decoded whole = Decode(bytes, bytes.size() + 1);
  const Decoded split = Decode(bytes, step);
  if (whole.keys != split.keys) std::abort();
  // The decoder keeps the latest report: whole or split, it is the same one.
  if (whole.reports.empty() != split.reports.empty()) std::abort();
  if (!whole.reports.empty() && whole.reports.back() != split.reports.back()) std::abort();
  return 0;
}
