// SPDX-License-Identifier: MIT
// Each terminal is sent only what its terminfo entry lists: the entry is
// read with infocmp (Debian ncurses-bin), independently of the program's
// own reading of it through libtinfo.
#include <stdio.h>

#include <map>
#include <set>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

// The string capabilities of `term`, unescaped, with their padding left
// out: infocmp -1 -x prints one a line as "\tname=value,".
std::map<std::string, std::string> ReadEntry(const std::string& term) {
  // Stays empty when popen fails or infocmp prints nothing for the name; the test asserts on that
  // before it uses the entry.
  std::map<std::string, std::string> caps;
  FILE* pipe = ::popen(("infocmp -1 -x " + term + " 2>/dev/null").c_str(), "r");
  if (!pipe) return caps;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  ::pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Capability lines start with a tab, so infocmp's heading comment and the line of terminal
    // names drop out here. Booleans and numbers have no '=' and drop out below.
    if (line.empty() || line[0] != '\t' || line.back() != ',') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Leaves out the closing comma: "\tel=\E[K," has 9 characters with '=' at index 3, so 4 are
    // taken and raw is "\E[K".
    const std::string raw = line.substr(eq + 1, line.size() - eq - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == '^' && i + 1 < raw.size()) {
        // Control notation: in ^G the G is 0x47, and 0x47 & 0x1F is 7.
        value += static_cast<char>(raw[++i] & 0x1F);
      } else if (c == '\\' && i + 1 < raw.size()) {
        const char e = raw[++i];
        if (e >= '0' && e <= '7') {
          int octal = 0;
          // Takes at most three digits, so a digit of the text after "\033" is not swallowed; 033
          // gives 27, the escape byte.
          for (int k = 0; k < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++k)
            octal = octal * 8 + (raw[i++] - '0');
          // The digit loop stops one past the last digit, and the outer loop steps on once more.
          --i;
          // A terminfo string cannot hold a NUL, so \0 stands for 0x80 there.
          value += static_cast<char>(octal == 0 ? 0x80 : octal);
        } else {
          const std::map<char, char> named = {{'E', '\x1b'}, {'e', '\x1b'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                              {'b', '\b'},   {'f', '\f'},   {'s', ' '},  {'l', '\n'}};
          // A character without a name stands for itself, as in "\," and "\\".
          value += named.count(e) ? named.at(e) : e;
        }
      } else if (c == '$' && i + 1 < raw.size() && raw[i + 1] == '<' && raw.find('>', i) != std::string::npos) {
        i = raw.find('>', i);  // padding: a delay, no bytes
      } else {
        value += c;
      }
    }
    caps[line.substr(1, eq - 1)] = value;
  }
  return caps;
}

// Expands a parameterised string of terminfo's stack language.
std::string Expand(const std::string& s, std::vector<int> params) {
  // Nine slots, since %p1 to %p9 may be asked for; those the caller leaves out read as 0.
  params.resize(9, 0);
  std::vector<int> stack;
  auto pop = [&] {
    if (stack.empty()) return 0;
    const int v = stack.back();
    stack.pop_back();
    return v;
  };
  // Skips to the %e (when `to_else`) or %; that closes the current %?.
  auto skip = [&](std::size_t& i, bool to_else) {
    // depth counts the conditionals opened inside the skipped part, so their %e and %; do not end
    // the skip. On return i is on the operator letter, and the main loop goes on after it. For
    // setaf "\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m" with 12, the first
    // %t skips to the first %e, the second test holds and adds "94", and the %e after it skips to
    // %;, giving "\E[94m".
    for (int depth = 0; i + 1 < s.size(); ++i) {
      if (s[i] != '%') continue;
      const char op = s[++i];
      if (op == '?')
        ++depth;
      else if (op == ';' && depth-- == 0)
        return;
      else if (op == 'e' && to_else && depth == 0)
        return;
    }
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char op = s[++i];
    switch (op) {
      case '%': out += '%'; break;
      case 'd': out += std::to_string(pop()); break;
      case 'c': out += static_cast<char>(pop()); break;
      case 'p': stack.push_back(params[static_cast<std::size_t>(s[++i] - '1')]); break;
      // For cursor addresses: the caller counts from 0, the terminal from 1.
      case 'i': ++params[0], ++params[1]; break;
      // A character constant, %'c': its code is pushed and the closing quote passed over.
      case '\'': stack.push_back(s[++i]), ++i; break;
      case '{': {
        const std::size_t end = s.find('}', i);
        stack.push_back(std::stoi(s.substr(i + 1, end - i - 1)));
        i = end;
        break;
      }
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': {
        // The right operand was pushed last, so it comes off first: "%p1%{8}%-" is p1 - 8.
        const int b = pop(), a = pop();
        // The map works out every operator's result before one is picked, so / and m need their
        // zero guards even when another operator was asked for.
        const std::map<char, int> result = {{'+', a + b},         {'-', a - b}, {'*', a * b}, {'/', b ? a / b : 0},
                                            {'m', b ? a % b : 0}, {'&', a & b}, {'|', a | b}, {'^', a ^ b},
                                            {'=', a == b},        {'<', a < b}, {'>', a > b}, {'A', a && b},
                                            {'O', a || b}};
        stack.push_back(result.at(op));
        break;
      }
      case '!': stack.push_back(!pop()); break;
      case '~': stack.push_back(~pop()); break;
      case '?':
      case ';': break;
      case 't':
        // A false condition goes on after the matching %e, which may hold another test, or after
        // %; when there is no else part.
        if (!pop()) skip(++i, true);
        break;
      // Reached only when the branch before it was taken, since a false %t jumps past its %e; the
      // rest up to %; is left out.
      case 'e': skip(++i, false); break;
      default: ADD_FAILURE() << "unknown terminfo operator %" << op << " in " << s;
    }
  }
  return out;
}

// The control items of `bytes`: CSI sequences, other escapes, C0 controls.
std::vector<std::string> Controls(const std::string& bytes) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // A CSI runs to its first byte from 0x40 to 0x7e, which is kept as part of the item:
      // "\x1b[1;5HA\r" gives "\x1b[1;5H" and "\r", and the A is passed over as text.
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      items.push_back(bytes.substr(i, end - i + 1));
      i = end;
    } else if (c == 0x1b && i + 1 < bytes.size()) {
      // Escapes with one of these second bytes take a third, as "\x1b(B" does; the others are cut
      // at two.
      const std::size_t size = std::string("()*+#%").find(bytes[i + 1]) != std::string::npos ? 3 : 2;
      items.push_back(bytes.substr(i, size));
      i += size - 1;
    } else if (c < 0x20 && c != 0x1b) {
      items.push_back(bytes.substr(i, 1));
    }
  }
  return items;
}

// A CSI's numbers, each "" where it is left to its default.
std::vector<std::string> CsiParameters(const std::string& csi) {
  // Starts with one empty parameter, so "\x1b[H" gives {""} and "\x1b[;5H" gives {"", "5"}. A
  // private mark such as '?' stays in the first one.
  std::vector<std::string> out(1);
  for (std::size_t i = 2; i + 1 < csi.size(); ++i) {
    if (csi[i] == ';')
      out.emplace_back();
    else
      out.back() += csi[i];
  }
  return out;
}

// What the entry lets the program send.
struct Allowed {
  // Gathers what may be sent by expanding the entry's strings and cutting them into control items
  // with Controls, the same way the test cuts the program's output, so that the two can be
  // compared as strings.
  explicit Allowed(const std::map<std::string, std::string>& entry) : caps(entry) {
    std::vector<std::string> expansions;
    for (const auto& [name, value] : caps) {
      // Strings with parameters are no use as they stand; those the program may send are expanded
      // below or, for cursor moves, checked in IsListedMove.
      if (value.find('%') == std::string::npos) expansions.push_back(value);
    }
    auto colours = [&](const char* name) {
      if (caps.count(name)) {
        for (int i = 0; i < 16; ++i) expansions.push_back(Expand(caps.at(name), {i}));
      }
    };
    colours("setaf");
    colours("setab");
    if (caps.count("Ss")) {
      for (int i = 0; i <= 6; ++i) expansions.push_back(Expand(caps.at("Ss"), {i}));
    }
    if (caps.count("sgr")) {
      // Every on/off combination of sgr's nine parameters, 2 to the 9th being 512: bits 5 sets the
      // first and the third.
      for (int bits = 0; bits < 512; ++bits) {
        std::vector<int> p;
        for (int k = 0; k < 9; ++k) p.push_back((bits >> k) & 1);
        expansions.push_back(Expand(caps.at("sgr"), p));
      }
    }
    for (const std::string& e : expansions) {
      for (const std::string& item : Controls(e)) {
        literal.insert(item);
        if (item.size() > 2 && item.back() == 'm' && item[1] == '[') {
          // An empty SGR parameter means 0, so "\x1b[m" and "\x1b[0m" are entered alike; Refusal
          // does the same when it looks one up.
          for (std::string p : CsiParameters(item)) sgr.insert(p.empty() ? "0" : p);
        }
      }
    }
  }

  // A cursor move the entry lists: `item` is its cup, cuf, cub, cuu or
  // cud with some parameters (those the sequence leaves out at their
  // defaults of 1).
  bool IsListedMove(const std::string& item) const {
    // The number is how many parameters the move takes. The item must not be empty, as its last
    // byte is read before its size is tested.
    const std::map<char, std::pair<const char*, int>> moves = {
        {'H', {"cup", 2}}, {'C', {"cuf", 1}}, {'D', {"cub", 1}}, {'A', {"cuu", 1}}, {'B', {"cud", 1}}};
    const auto move = moves.find(item.back());
    if (item.size() < 3 || item[1] != '[' || move == moves.end() || !caps.count(move->second.first)) return false;
    std::vector<std::string> given = CsiParameters(item);
    given.resize(static_cast<std::size_t>(move->second.second));
    std::vector<int> numbers;
    for (const std::string& g : given) numbers.push_back(g.empty() ? 1 : std::stoi(g));
    std::vector<int> params = numbers;
    if (item.back() == 'H') {
      for (int& p : params) --p;  // cup counts from 0
    }
    // The item is written out in full before it is compared with the entry's expansion, so a
    // shortened form passes too. For "\x1b[5H" numbers is {5, 1} and params {4, 0}; a cup with %i
    // turns those back into "\x1b[5;1H", which is also the canonical text.
    std::string canonical = "\x1b[";
    for (std::size_t k = 0; k < numbers.size(); ++k) canonical += (k ? ";" : "") + std::to_string(numbers[k]);
    return Expand(caps.at(move->second.first), params) == canonical + item.back();
  }

  // Why `item` may not be sent; "" when it may.
  std::string Refusal(const std::string& item) const {
    if (literal.count(item) || IsListedMove(item)) return "";
    if (item.size() > 2 && item[1] == '[' && item.back() == 'm') {
      // The program may join attributes in one sequence that the entry sends separately, so each
      // parameter is looked up by itself and the first unknown one is named.
      for (std::string p : CsiParameters(item)) {
        if (!sgr.count(p.empty() ? "0" : p)) return "SGR parameter " + p;
      }
      return "";
    }
    return "not in the entry";
  }

  std::map<std::string, std::string> caps;
  // Whole control items from the expanded strings, matched byte for byte.
  std::set<std::string> literal;
  std::set<std::string> sgr;  // every SGR parameter the entry's strings send
};

std::string Printable(const std::string& bytes) {
  std::string out;
  // Escape is tested first, or it would come out as "^["; a carriage return, 13, becomes "^M" as
  // 13 + 64 is 'M'.
  for (const char c : bytes)
    out += c == '\x1b' ? std::string("\\E")
                       : (c < 0x20 ? "^" + std::string(1, static_cast<char>(c + 64)) : std::string(1, c));
  return out;
}

TEST(Terminfo, EachTerminalIsSentOnlyWhatItsEntryLists) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "vt220", "vt100", "ansi"}) {
    SCOPED_TRACE(term);
    const Allowed allowed(ReadEntry(term));
    ASSERT_FALSE(allowed.caps.empty()) << "infocmp knows no " << term;
    BbsTree bbs;
    std::vector<std::string> env = bbs.Environment();
    SetValue(env, "TERM", term);
    PtySession pty;
    pty.Start(env);
    AnswerSetup(pty);
    PassToMenu(pty);  // the title, the about screen, the main menu
    pty.Settle();
    ExitFromMenu(pty);
    std::set<std::string> refused;
    // Only control items are judged, over the whole session from setup to exit; printed text is
    // not. The set names a repeated offender once.
    for (const std::string& item : Controls(pty.output())) {
      const std::string why = allowed.Refusal(item);
      if (!why.empty()) refused.insert(Printable(item) + " (" + why + ")");
    }
    std::string list;
    for (const std::string& r : refused) list += " " + r;
    EXPECT_TRUE(refused.empty()) << term << " was sent:" << list;
  }
}

TEST(Terminfo, ATerminalWithoutAnEntryGetsXtermsSequencesAndOneLineSaysSo) {
  BbsTree bbs;
  std::vector<std::string> env = bbs.Environment();
  SetValue(env, "TERM", "kx-no-such-terminal");
  PtySession pty;
  pty.Start(env);
  // The line stays on the screen until a key.
  ASSERT_TRUE(pty.WaitForText("Press any key to continue")) << pty.ScreenText();
  pty.Type("k");
  AnswerSetup(pty);
  PassToMenu(pty);
  pty.Settle();
  const std::string line = "kaldorex: TERM=kx-no-such-terminal has no terminfo entry; sending xterm's sequences\r\n";
  EXPECT_EQ(pty.output().rfind(line, 0), 0u) << Printable(pty.output().substr(0, 120));
  EXPECT_EQ(pty.output().find("kaldorex:", 1), std::string::npos);
  EXPECT_NE(pty.output().find("\x1b[4 q"), std::string::npos);  // DECSCUSR, as for xterm
  EXPECT_NE(pty.output().find("\x1b[96m"), std::string::npos);  // bright colours
  ExitFromMenu(pty);
}

}  // namespace
}  // namespace kx::e2e
