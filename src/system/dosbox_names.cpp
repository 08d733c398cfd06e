// SPDX-License-Identifier: MIT
#include "system/dosbox_names.hpp"

#include "system/dos_path.hpp"

namespace kx::system {

namespace {

constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtensionChars = 3;
constexpr std::size_t kTildeBaseChars = 6;  // "~1" takes the last two of eight
// From the tenth entry with one prefix on, DOSBox shortens the prefix to
// make room for "~10"; that many longer prefixes may end up as ours.
constexpr int kNumbersBeforeShorterPrefix = 9;

// Marks an 8.3 name may hold that DOSBox's shell takes as they stand
// (comma, semicolon, equals and brackets split or match; quotes,
// redirection and % are read specially).
constexpr std::string_view kPlainMarks = "!#$&'()-@^_{}~+";

bool IsAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool InPlainName(char c) { return IsAsciiLetterOrDigit(c) || kPlainMarks.find(c) != std::string_view::npos; }

// The characters of a long name whose short name is known: blanks are
// dropped, these are kept.
bool InLongName(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == ' '; }

struct NameParts {
  std::string_view base;
  std::string_view extension;
  bool dotted = false;
};

// A name with at most one dot, split there.
std::optional<NameParts> SplitAtDot(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return NameParts{name, {}, false};
  if (name.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
  return NameParts{name.substr(0, dot), name.substr(dot + 1), true};
}

bool AllOf(std::string_view text, bool (*in)(char)) {
  for (const char c : text) {
    if (!in(c)) return false;
  }
  return true;
}

// A name DOSBox shows as it is (in any case).
bool IsPlain(std::string_view name) {
  const auto parts = SplitAtDot(name);
  return parts && !parts->base.empty() && parts->base.size() <= kBaseChars &&
         parts->extension.size() <= kExtensionChars && (!parts->dotted || !parts->extension.empty()) &&
         AllOf(parts->base, InPlainName) && AllOf(parts->extension, InPlainName);
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return UpperCase(out);
}

struct TildeName {
  std::string prefix;  // before "~1"
  std::string extension;
};

// The parts of the short name DOSBox makes up for a long name, when the
// name is one whose short name is known.
std::optional<TildeName> TildeNameOf(std::string_view name) {
  if (IsPlain(name)) return std::nullopt;
  const auto parts = SplitAtDot(name);
  if (!parts || !AllOf(parts->base, InLongName) || !AllOf(parts->extension, InLongName)) {
    return std::nullopt;
  }
  TildeName tilde{WithoutBlanks(parts->base).substr(0, kTildeBaseChars),
                  WithoutBlanks(parts->extension).substr(0, kExtensionChars)};
  if (tilde.prefix.empty() || (parts->dotted && tilde.extension.empty())) return std::nullopt;
  return tilde;
}

// The letters and digits of a name DOSBox shortens in a way not known here.
std::string LettersAndDigits(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (IsAsciiLetterOrDigit(c)) out += c;
  }
  return UpperCase(out);
}

}  // namespace

std::optional<std::string> DosboxShortName(std::string_view name, const std::vector<std::string>& siblings) {
  if (IsPlain(name)) {
    const std::string upper = UpperCase(name);
    for (const std::string& other : siblings) {
      if (other == name) continue;
      if (UpperCase(other) == upper) return std::nullopt;  // one of the two is renamed
      const auto tilde = TildeNameOf(other);
      if (tilde && upper.rfind(tilde->prefix + "~", 0) == 0) return std::nullopt;
    }
    return std::string(name);
  }
  const auto own = TildeNameOf(name);
  if (!own) return std::nullopt;
  int longer_prefixes = 0;
  for (const std::string& other : siblings) {
    if (other == name) continue;
    if (IsPlain(other)) {
      if (UpperCase(other).rfind(own->prefix + "~", 0) == 0) return std::nullopt;
    } else if (const auto tilde = TildeNameOf(other)) {
      if (tilde->prefix == own->prefix) return std::nullopt;
      if (tilde->prefix.rfind(own->prefix, 0) == 0 && ++longer_prefixes >= kNumbersBeforeShorterPrefix) {
        return std::nullopt;
      }
    } else if (LettersAndDigits(other).rfind(own->prefix, 0) == 0) {
      return std::nullopt;
    }
  }
  return own->prefix + "~1" + (own->extension.empty() ? "" : "." + own->extension);
}

}  // namespace kx::system
