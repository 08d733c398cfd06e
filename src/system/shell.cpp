// SPDX-License-Identifier: MIT
#include "system/shell.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/environment_entries.hpp"
#include "system/file_text.hpp"
#include "system/shell_quote.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;
using platform::SetValue;

namespace {

// Whether a path reads back as itself after the parameter expansion that
// POSIX shells apply to ENV (a path given there is never quoted).
bool SurvivesExpansion(std::string_view path) { return path.find_first_of("$`\\\"'\n") == std::string_view::npos; }

// A private directory for the start-up files and the directory report,
// under TMPDIR or /tmp; under /tmp when the path must survive expansion and
// TMPDIR's would not.
fs::path MakeTempDir(const std::vector<std::string>& env, bool for_expansion) {
  std::string base = EntryValue(env, "TMPDIR");
  if (base.empty() || (for_expansion && !SurvivesExpansion(base))) base = "/tmp";
  std::string pattern = base + "/kaldorex-shell.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return fs::path(pattern);
}

// What each kind of shell is given to set itself up: the request to fill
// in, the caller's environment, the private directory, the path of the
// directory report and the line that sets the report's variable.
struct Preparation {
  platform::LaunchRequest& request;
  const std::vector<std::string>& environment;
  const fs::path& temp_dir;
  const fs::path& dir_file;
  const std::string& report;
};

void PrepareBash(const Preparation& p) {
  const fs::path rc = p.temp_dir / "bashrc";
  WriteTextFile(rc,
                "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n"
                "alias EXIT=exit\n" +
                    p.report + "trap 'builtin printf \"%s\" \"$PWD\" > \"$__kx_report\"' EXIT\n");
  p.request.args = {"--rcfile", rc.string(), "-i"};
}

void PrepareZsh(const Preparation& p) {
  const std::string user_dir = EntryValue(p.environment, "ZDOTDIR");
  SetValue(p.request.environment, "KALDOREX_USER_ZDOTDIR",
           user_dir.empty() ? EntryValue(p.environment, "HOME") : user_dir);
  SetValue(p.request.environment, "ZDOTDIR", p.temp_dir.string());
  WriteTextFile(p.temp_dir / ".zshenv",
                "__kx_user=\"$KALDOREX_USER_ZDOTDIR\"\n"
                "[ -f \"$__kx_user/.zshenv\" ] && . \"$__kx_user/.zshenv\"\n");
  WriteTextFile(p.temp_dir / ".zshrc",
                "[ -f \"$__kx_user/.zshrc\" ] && . \"$__kx_user/.zshrc\"\n"
                "ZDOTDIR=\"$__kx_user\"\n"
                "alias EXIT=exit\n" +
                    p.report +
                    // With standard input redirected the line editor would read
                    // the terminal instead; without it the commands come from stdin.
                    "[[ -t 0 ]] || unsetopt zle\n"
                    "__kx_write_report() { print -rn -- \"$PWD\" > \"$__kx_report\" }\n"
                    "autoload -Uz add-zsh-hook && add-zsh-hook zshexit __kx_write_report\n");
  // Interactive also when standard input is redirected: only then are
  // the start-up files (and with them EXIT and the report) read.
  p.request.args = {"-i"};
}

void PrepareFish(const Preparation& p) {
  p.request.args = {"-C", "set -g __kx_report " + QuoteForFish(p.dir_file.string()) +
                              "; function EXIT; exit; end; function __kx_write_report --on-event fish_exit; "
                              "printf '%s' $PWD > $__kx_report; end"};
}

// The POSIX shells read the start-up file that ENV names.
void PreparePosixShell(const Preparation& p) {
  const fs::path rc = p.temp_dir / "env.sh";
  SetValue(p.request.environment, "KALDOREX_USER_ENV", EntryValue(p.environment, "ENV"));
  SetValue(p.request.environment, "ENV", rc.string());
  WriteTextFile(rc,
                "if [ -n \"$KALDOREX_USER_ENV\" ]; then . \"$KALDOREX_USER_ENV\"; fi\n"
                "alias EXIT=exit\n" +
                    p.report + "trap 'printf \"%s\" \"$PWD\" > \"$__kx_report\"' EXIT\n");
  p.request.args = {"-i"};
}

struct ShellKind {
  std::string_view name;  // the file name of the shell's program
  bool path_expanded;     // the path of its start-up file (ENV) is expanded
  void (*prepare)(const Preparation&);
};

constexpr ShellKind kShellKinds[] = {
    {"bash", false, PrepareBash},     {"zsh", false, PrepareZsh},        {"fish", false, PrepareFish},
    {"sh", true, PreparePosixShell},  {"dash", true, PreparePosixShell}, {"ash", true, PreparePosixShell},
    {"ksh", true, PreparePosixShell}, {"mksh", true, PreparePosixShell}, {"busybox", true, PreparePosixShell},
};

const ShellKind* FindShellKind(std::string_view name) {
  for (const ShellKind& kind : kShellKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace

ShellSession::ShellSession(const std::string& shell, const std::vector<std::string>& environment,
                           const fs::path& directory) {
  request_.program = shell;
  request_.directory = directory.string();
  request_.environment = environment;
  request_.interactive_shell = true;

  // Another shell runs as it is, with no EXIT alias and no report.
  const ShellKind* kind = FindShellKind(fs::path(shell).filename().string());
  temp_dir_ = MakeTempDir(environment, kind != nullptr && kind->path_expanded);
  if (temp_dir_.empty()) return;  // the shell still runs; its directory is then not known
  dir_file_ = temp_dir_ / "final-directory";
  if (kind == nullptr) return;
  // The report's path is set once, quoted for the shell that reads it; the
  // exit hooks only name the variable.
  const std::string report = "__kx_report=" + QuoteForPosixShell(dir_file_.string()) + "\n";
  kind->prepare(Preparation{request_, environment, temp_dir_, dir_file_, report});
}

ShellSession::~ShellSession() {
  if (temp_dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(temp_dir_, ec);
}

std::optional<fs::path> ShellSession::FinalDirectory() const {
  if (dir_file_.empty()) return std::nullopt;
  const std::string dir = ReadTextFile(dir_file_);
  if (dir.empty() || dir.front() != '/') return std::nullopt;
  return fs::path(dir);
}

}  // namespace kx::system
