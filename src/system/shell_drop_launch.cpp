// SPDX-License-Identifier: MIT
#include "system/shell_drop_launch.hpp"

#include <string_view>

#include "platform/environment_entries.hpp"
#include "system/env_expansion.hpp"
#include "system/shell_quote.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;
using platform::SetOnlyValue;

namespace {

// The descriptors the shell inherits: 10 and up, since dash takes only
// one-digit descriptors in its redirections and 3 to 9 belong to the
// users' own scripts. Each is reached as /dev/fd/N.
constexpr int kStartUpText = 10;
constexpr int kReport = 11;
constexpr int kStartUpDirectory = 12;

std::string DescriptorPath(int number) { return "/dev/fd/" + std::to_string(number); }

// The report's writer and the EXIT alias, for the POSIX shells (bash,
// dash): set before the user's own start-up file, so that a failing one
// cannot undo them.
const std::string kPosixReport = "__kx_report() { printf '%s' \"$PWD\" > " + DescriptorPath(kReport) +
                                 "; }\n"
                                 "alias EXIT=exit\n"
                                 "trap __kx_report EXIT\n";

// What each kind of shell is given to set itself up.
struct Preparation {
  platform::LaunchRequest& request;
  platform::InheritedFiles& files;
  const std::vector<std::string>& environment;
  const fs::path& directory;
};

// bash reads its start-up text from --rcfile; the user's ~/.bashrc is read
// from it. The report is written at each prompt and at the end; an exit
// trap of the user's own is kept, the report run first in it.
bool PrepareBash(const Preparation& p) {
  // Only a start-up file of the user's can have set a trap of its own.
  const std::string text = kPosixReport +
                           "if [ -f ~/.bashrc ]; then\n"
                           "  . ~/.bashrc\n"
                           "  builtin trap -p EXIT > " +
                           DescriptorPath(kReport) + "\n  IFS= builtin read -r -d '' __kx_trap < " +
                           DescriptorPath(kReport) +
                           "\n"
                           "  case $__kx_trap in\n"
                           "    ''|\"trap -- '__kx_report' EXIT\"?) ;;\n"
                           "    *) __kx_trap=${__kx_trap#trap -- }\n"
                           "       builtin eval \"builtin trap -- '__kx_report; '${__kx_trap% EXIT*} EXIT\" ;;\n"
                           "  esac\n"
                           "  builtin unset __kx_trap\n"
                           "fi\n"
                           "PROMPT_COMMAND=\"__kx_report${PROMPT_COMMAND:+; $PROMPT_COMMAND}\"\n";
  if (!p.files.AddText(kStartUpText, text) || !p.files.AddReport(kReport)) return false;
  p.request.args = {"--rcfile", DescriptorPath(kStartUpText), "-i"};
  return true;
}

// zsh reads its start-up files from the directory ZDOTDIR names: a private
// one, handed on as the descriptor of it, which cannot be renamed under
// the shell. Its files read the user's own from where zsh would.
bool PrepareZsh(const Preparation& p) {
  const auto user_dir = platform::FindLastValue(p.environment, "ZDOTDIR");
  const std::string user = QuoteForPosixShell(user_dir ? *user_dir : EntryValue(p.environment, "HOME"));
  const std::string give_back = user_dir ? "ZDOTDIR=" + user + "\n" : "unset ZDOTDIR\n";
  const std::vector<platform::NamedText> files = {
      {".zshenv", "__kx_user=" + user + "\n[ -f \"$__kx_user/.zshenv\" ] && . \"$__kx_user/.zshenv\"\n"},
      {".zshrc", give_back +
                     "[ -f \"$__kx_user/.zshrc\" ] && . \"$__kx_user/.zshrc\"\n"
                     "alias EXIT=exit\n"
                     // With standard input redirected the line editor would read
                     // the terminal instead; without it the commands come from stdin.
                     "[[ -t 0 ]] || unsetopt zle\n"
                     "__kx_report() { print -rn -- \"$PWD\" > " +
                     DescriptorPath(kReport) +
                     " }\n"
                     "autoload -Uz add-zsh-hook && add-zsh-hook zshexit __kx_report\n"},
  };
  if (!p.files.AddDirectory(kStartUpDirectory, files) || !p.files.AddReport(kReport)) return false;
  SetOnlyValue(p.request.environment, "ZDOTDIR", DescriptorPath(kStartUpDirectory));
  // Interactive also when standard input is redirected: only then are
  // the start-up files (and with them EXIT and the report) read.
  p.request.args = {"-i"};
  return true;
}

bool PrepareFish(const Preparation& p) {
  if (!p.files.AddReport(kReport)) return false;
  p.request.args = {"-C", "function EXIT; exit; end; function __kx_report --on-event fish_exit; printf '%s' $PWD > " +
                              DescriptorPath(kReport) + "; end"};
  return true;
}

// The start-up file the user's ENV names, as the shell would take it: the
// last ENV entry, expanded; "" for none. A name without a slash is in the
// shell's directory (the dot command would search PATH for it).
std::string UserEnvFile(const Preparation& p) {
  const auto value = platform::FindLastValue(p.environment, "ENV");
  if (!value || value->empty()) return "";
  std::string path = ExpandParameters(*value, p.environment, p.directory.string());
  if (!path.empty() && path.find('/') == std::string::npos) path = "./" + path;
  return path;
}

// The POSIX shells read the start-up file that ENV names. An exit trap the
// user's file sets stays theirs (dash cannot hand a trap back to chain it):
// the report is then written at each prompt instead.
bool PreparePosixShell(const Preparation& p) {
  std::string text = kPosixReport;
  if (const std::string user = UserEnvFile(p); !user.empty()) {
    // Only the user's file can have set a trap of its own.
    const std::string quoted = QuoteForPosixShell(user);
    text += "if [ -r " + quoted + " ]; then\n  . " + quoted + "\n  trap > " + DescriptorPath(kReport) +
            "\n"
            "  __kx_ours=\n"
            "  while IFS= read -r __kx_line; do\n"
            "    if [ \"$__kx_line\" = \"trap -- '__kx_report' EXIT\" ]; then __kx_ours=1; fi\n"
            "  done < " +
            DescriptorPath(kReport) +
            "\n"
            "  if [ -z \"$__kx_ours\" ]; then PS1='$(__kx_report)'\"$PS1\"; fi\n"
            "  unset __kx_ours __kx_line\n"
            "fi\n";
  }
  if (!p.files.AddText(kStartUpText, text) || !p.files.AddReport(kReport)) return false;
  SetOnlyValue(p.request.environment, "ENV", DescriptorPath(kStartUpText));
  p.request.args = {"-i"};
  return true;
}

struct ShellKind {
  std::string_view name;  // the file name of the shell's program
  bool (*prepare)(const Preparation&);
};

constexpr ShellKind kShellKinds[] = {
    {"bash", PrepareBash},      {"zsh", PrepareZsh},         {"fish", PrepareFish},
    {"sh", PreparePosixShell},  {"dash", PreparePosixShell}, {"ash", PreparePosixShell},
    {"ksh", PreparePosixShell}, {"mksh", PreparePosixShell}, {"busybox", PreparePosixShell},
};

const ShellKind* FindShellKind(std::string_view name) {
  for (const ShellKind& kind : kShellKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace

std::string NextShellDepth(const std::vector<std::string>& environment) {
  const std::string inherited = EntryValue(environment, "KALDOREX_SHELL");
  const bool number =
      !inherited.empty() && inherited.size() < 9 && inherited.find_first_not_of("0123456789") == std::string::npos;
  return std::to_string(number ? std::stoi(inherited) + 1 : 1);
}

ShellDropLaunch::ShellDropLaunch(const std::string& shell, const std::vector<std::string>& environment,
                                 const fs::path& directory, platform::Launcher& launcher) {
  request_.program = shell;
  request_.directory = directory.string();
  request_.environment = environment;
  SetOnlyValue(request_.environment, "KALDOREX_SHELL", NextShellDepth(environment));
  request_.interactive_shell = true;

  // Another shell runs as it is, with no EXIT alias and no report.
  const ShellKind* kind = FindShellKind(fs::path(shell).filename().string());
  if (kind == nullptr) return;
  files_ = launcher.MakeInheritedFiles(EntryValue(environment, "TMPDIR"));
  if (!files_) return;
  platform::LaunchRequest prepared = request_;
  if (!kind->prepare(Preparation{prepared, *files_, environment, directory})) {
    // The shell starts as it is, reading the user's own start-up file.
    set_up_failure_ = files_->FailureText();
    files_.reset();
    return;
  }
  request_ = std::move(prepared);
  request_.inherited = files_.get();
}

std::optional<fs::path> ShellDropLaunch::FinalDirectory() const {
  if (!files_) return std::nullopt;
  const std::string dir = files_->Report();
  if (dir.empty() || dir.front() != '/') return std::nullopt;
  return fs::path(dir);
}

}  // namespace kx::system
