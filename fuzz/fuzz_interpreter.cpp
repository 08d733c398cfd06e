// SPDX-License-Identifier: MIT
// Command texts into the built-in interpreter over a temporary tree of two
// drives (the second named like the first with a 2 after it), a PATH and
// symbolic links: the current directory and every program started stay
// inside a drive's root, judged on the path the host will really use (the
// C string, which ends at a NUL).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fake_terminal_lender.hpp"
#include "system/interpreter.hpp"

namespace {

namespace fs = std::filesystem;

struct Tree {
  Tree() {
    char pattern[] = "/tmp/kx-fuzz.XXXXXX";
    base = fs::path(::mkdtemp(pattern));
    root = base / "drive";
    second = base / "drive2";
    bin = base / "bin";
    fs::create_directories(root / "WC30" / "Sub");
    fs::create_directories(root / "Other");
    fs::create_directories(second / "DATA");
    fs::create_directories(bin);
    fs::create_directories(base / "outside");
    for (const fs::path& file : {root / "WC30/wcfile", root / "Other/TOOL.EXE", root / "WC30/run.BAT",
                                 second / "DATA/prog", bin / "tool", base / "outside/secret"}) {
      std::ofstream(file) << "#!/bin/sh\n";
      ::chmod(file.c_str(), 0755);
    }
    fs::create_directory_symlink("../Other", root / "WC30" / "link");
  }
  ~Tree() { fs::remove_all(base); }
  fs::path base;
  fs::path root;
  fs::path second;
  fs::path bin;
};

// `path` as the host sees it lies in `dir` (a lexical check, with no ".."
// left in it).
bool Inside(const std::string& path, const fs::path& dir) {
  const std::string host(path.c_str());  // what open() and exec() would get
  if (host != path) return false;
  if (host.find("/../") != std::string::npos || host.ends_with("/..")) return false;
  const std::string d = dir.string();
  return host == d || host.rfind(d + "/", 0) == 0;
}

class Recorder : public kx::platform::Launcher {
 public:
  explicit Recorder(const Tree& tree) : tree_(tree) {}
  kx::platform::LaunchResult Run(const kx::platform::LaunchRequest& r) override {
    if (!Inside(r.directory, tree_.root) && !Inside(r.directory, tree_.second)) std::abort();
    // Programs come from a drive, from PATH, or are the shell.
    if (!Inside(r.program, tree_.root) && !Inside(r.program, tree_.second) && !Inside(r.program, tree_.bin) &&
        r.program != "/bin/sh") {
      std::abort();
    }
    return {};
  }
  void WriteAsChild(std::string_view) override {}

 private:
  const Tree& tree_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Tree tree;
  Recorder launcher(tree);
  kx::test::FakeTerminalLender lender;
  const std::vector<std::string> env = {"KALDOREX_DRIVE_C=" + tree.root.string(),
                                        "KALDOREX_DRIVE_D=" + tree.second.string(), "PATH=" + tree.bin.string(),
                                        "SHELL=/bin/sh"};
  kx::system::Interpreter interp(kx::system::DriveMap::FromEnvironment(env), tree.root, launcher, env,
                                 size > 0 && (data[0] & 1));
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string command = text.substr(start, std::min<std::size_t>(end - start, 124));
    // The empty text and COMMAND.COM start a shell; they are not path work.
    if (!command.empty()) interp.Execute(command, lender);
    const std::string dir = interp.CurrentHostDirectory().string();
    if (!Inside(dir, tree.root) && !Inside(dir, tree.second)) std::abort();
    start = end + 1;
  }
  return 0;
}
