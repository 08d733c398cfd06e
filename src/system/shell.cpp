#include "system/shell.hpp"

#include <cstdlib>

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
bool SurvivesExpansion(std::string_view path) {
  return path.find_first_of("$`\\\"'\n") == std::string_view::npos;
}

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

}  // namespace

ShellSession::ShellSession(const std::string& shell, const std::vector<std::string>& environment,
                           const fs::path& directory) {
  request_.program = shell;
  request_.directory = directory.string();
  request_.environment = environment;

  const std::string kind = fs::path(shell).filename().string();
  const bool posix_sh = kind == "sh" || kind == "dash" || kind == "ash" || kind == "ksh" || kind == "mksh" ||
                        kind == "busybox";
  temp_dir_ = MakeTempDir(environment, posix_sh);
  if (temp_dir_.empty()) return;  // the shell still runs; its directory is then not known
  dir_file_ = temp_dir_ / "final-directory";
  // The report's path is set once, quoted for the shell that reads it; the
  // exit hooks only name the variable.
  const std::string report = "__kx_report=" + QuoteForPosixShell(dir_file_.string()) + "\n";

  if (kind == "bash") {
    const fs::path rc = temp_dir_ / "bashrc";
    WriteTextFile(rc,
              "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n"
              "alias EXIT=exit\n" + report +
              "trap 'builtin printf \"%s\" \"$PWD\" > \"$__kx_report\"' EXIT\n");
    request_.args = {"--rcfile", rc.string(), "-i"};
  } else if (kind == "zsh") {
    const std::string user_dir = EntryValue(environment, "ZDOTDIR");
    SetValue(request_.environment, "KALDOREX_USER_ZDOTDIR", user_dir.empty() ? EntryValue(environment, "HOME") : user_dir);
    SetValue(request_.environment, "ZDOTDIR", temp_dir_.string());
    WriteTextFile(temp_dir_ / ".zshenv",
              "__kx_user=\"$KALDOREX_USER_ZDOTDIR\"\n"
              "[ -f \"$__kx_user/.zshenv\" ] && . \"$__kx_user/.zshenv\"\n");
    WriteTextFile(temp_dir_ / ".zshrc",
              "[ -f \"$__kx_user/.zshrc\" ] && . \"$__kx_user/.zshrc\"\n"
              "ZDOTDIR=\"$__kx_user\"\n"
              "alias EXIT=exit\n" + report +
              // With standard input redirected the line editor would read
              // the terminal instead; without it the commands come from stdin.
              "[[ -t 0 ]] || unsetopt zle\n"
              "__kx_write_report() { print -rn -- \"$PWD\" > \"$__kx_report\" }\n"
              "autoload -Uz add-zsh-hook && add-zsh-hook zshexit __kx_write_report\n");
    // Interactive also when standard input is redirected: only then are
    // the start-up files (and with them EXIT and the report) read.
    request_.args = {"-i"};
  } else if (kind == "fish") {
    request_.args = {"-C", "set -g __kx_report " + QuoteForFish(dir_file_.string()) +
                               "; function EXIT; exit; end; function __kx_write_report --on-event fish_exit; "
                               "printf '%s' $PWD > $__kx_report; end"};
  } else if (posix_sh) {
    const fs::path rc = temp_dir_ / "env.sh";
    SetValue(request_.environment, "KALDOREX_USER_ENV", EntryValue(environment, "ENV"));
    SetValue(request_.environment, "ENV", rc.string());
    WriteTextFile(rc,
              "if [ -n \"$KALDOREX_USER_ENV\" ]; then . \"$KALDOREX_USER_ENV\"; fi\n"
              "alias EXIT=exit\n" + report +
              "trap 'printf \"%s\" \"$PWD\" > \"$__kx_report\"' EXIT\n");
    request_.args = {"-i"};
  }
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
