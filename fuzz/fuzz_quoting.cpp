// SPDX-License-Identifier: MIT
// Random paths through the quoting for the shells' start-up files and the
// DOSBox command: parsed back as the shell or DOSBox would parse them, each
// gives the same path, or the bridge refuses it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "system/dosbox_bridge.hpp"
#include "system/shell_quote.hpp"

namespace {

// A POSIX shell's reading of one word made of single-quoted parts and
// backslash-escaped characters outside quotes.
std::string ParsePosix(std::string_view word) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (quoted) {
      if (c == '\'') {
        quoted = false;
      } else {
        out += c;
      }
    } else if (c == '\'') {
      quoted = true;
    } else if (c == '\\' && i + 1 < word.size()) {
      out += word[++i];
    } else {
      std::abort();  // an unquoted character the shell would interpret
    }
  }
  if (quoted) std::abort();
  return out;
}

// fish's reading of a single-quoted word: \\ and \' are escapes, any other
// backslash stays.
std::string ParseFish(std::string_view word) {
  if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') std::abort();
  std::string out;
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == '\\' && i + 2 < word.size() && (word[i + 1] == '\\' || word[i + 1] == '\'')) {
      out += word[++i];
    } else if (word[i] == '\'') {
      std::abort();  // an unescaped quote would end the word early
    } else {
      out += word[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (ParsePosix(kx::system::QuoteForPosixShell(text)) != text) std::abort();
  if (ParseFish(kx::system::QuoteForFish(text)) != text) std::abort();

  // The same text as a drive's root: MOUNT gets it between quotes, whole, or
  // the bridge says why not.
  if (text.find('\0') != std::string::npos) return 0;  // no host path holds one
  const std::string root = "/" + text;
  const kx::system::DriveMap drives = kx::system::DriveMap::FromEnvironment({"KALDOREX_DRIVE_C=" + root});
  if (!drives.RootOf('C')) return 0;
  const std::vector<std::string> current;
  const kx::system::DosboxCommand command =
      kx::system::BuildDosboxCommand({drives, 'C', current, drives.RootOf('C').value() / "RUN.EXE", ""});
  if (const auto* args = std::get_if<std::vector<std::string>>(&command)) {
    for (const std::string& arg : *args) {
      // A command DOSBox's shell would read otherwise (MOUNT's own quotes aside).
      if (arg.rfind("MOUNT ", 0) != 0 && !kx::system::DosboxTakesLiterally(arg)) std::abort();
    }
    const std::string& mount = args->at(1);
    const std::string expected = "MOUNT C \"" + drives.RootOf('C')->string() + "\"";
    if (mount != expected) std::abort();
    const std::string inside = mount.substr(9, mount.size() - 10);
    if (inside.find('"') != std::string::npos || !kx::system::DosboxTakesLiterally(inside)) std::abort();
  } else if (kx::system::DosboxTakesLiterally(drives.RootOf('C')->string())) {
    std::abort();  // refused a path that was safe
  }
  return 0;
}
