#include "e2e/pty_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/utf8.hpp"

namespace kx::e2e {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

VTermScreenCallbacks g_callbacks = {};

}  // namespace

int AnsiIndexOfPc(int pc) {
  const int base = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return base + (pc & 8);
}

PtySession::PtySession(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  g_callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
    return OnTermProp(prop, val, user);
  };
  vterm_screen_set_callbacks(screen_, &g_callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    Reap(0);
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

int PtySession::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = v->boolean != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = v->number;
  return 1;
}

void PtySession::Start(const std::vector<std::string>& environment, const std::string& directory,
                       const std::string& stdin_path) {
  termios settings{};
  cfmakeraw(&settings);
  // The settings of an ordinary interactive terminal.
  settings.c_iflag = ICRNL | IXON | IUTF8;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  settings.c_cflag = CS8 | CREAD;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 28;
  settings.c_cc[VERASE] = 127;
  settings.c_cc[VKILL] = 21;
  settings.c_cc[VEOF] = 4;
  settings.c_cc[VSUSP] = 26;
  settings.c_cc[VMIN] = 1;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  std::vector<std::string> env = environment;
  std::vector<std::string> args = args_;
  pid_ = ::forkpty(&master_, nullptr, &settings, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) _exit(126);
    if (!stdin_path.empty()) {
      const int fd = ::open(stdin_path.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) _exit(126);
      ::close(fd);
    }
    if (child_setup_) child_setup_();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ProgramUnderTest();
    std::vector<std::string> wrapper = wrapper_;
    std::vector<char*> argv;
    for (std::string& w : wrapper) argv.push_back(w.data());
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::tcgetattr(master_, &initial_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtySession::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      Pump(10);
    }
  }
}

void PtySession::Prefill(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void PtySession::Signal(int signal_number) { ::kill(pid_, signal_number); }

void PtySession::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

int PtySession::UnreadOutputBytes() const {
  int waiting = 0;
  return ::ioctl(master_, FIONREAD, &waiting) == 0 ? waiting : -1;
}

std::string PtySession::TakeUnreadInput() {
  const char* name = ::ptsname(master_);
  const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
  if (slave < 0) return "<no terminal>";
  // Out of the line mode for a moment, so that a line not yet ended (a
  // cursor report has no line end) is read too.
  termios line{};
  ::tcgetattr(slave, &line);
  termios raw = line;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave, TCSANOW, &raw);
  std::string unread;
  char buffer[4096];
  for (ssize_t n; (n = ::read(slave, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<std::size_t>(n));
  ::tcsetattr(slave, TCSANOW, &line);
  ::close(slave);
  return unread;
}

bool PtySession::Reap(int options) {
  if (status_ || pid_ <= 0) return status_.has_value();
  int status = 0;
  rusage usage{};
  if (::wait4(pid_, &status, options, &usage) != pid_) return false;
  status_ = status;
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

void PtySession::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PtySession::Pump(int timeout_ms) {
  if (master_ < 0) {
    ::usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
    Reap(WNOHANG);
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[8192];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // The program has ended (EIO once every slave descriptor is closed).
    if (!Reap(WNOHANG)) ::usleep(2000);
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
  // Answers of the terminal (the cursor position report) go back to the program.
  char reply[256];
  std::size_t r = 0;
  while ((r = vterm_output_read(vt_, reply, sizeof reply)) > 0) {
    if (!answer_reports_) continue;  // a terminal that never answers
    const ssize_t ignored = ::write(master_, reply, r);
    (void)ignored;
  }
  return true;
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (ScreenText().find(text) != std::string::npos) return true;
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(50, MsLeft(deadline)));
  }
}

void PtySession::Settle(int quiet_ms, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (MsLeft(deadline) > 0 && Pump(std::min(quiet_ms, MsLeft(deadline)))) {
  }
}

std::optional<int> PtySession::WaitExit(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!status_) {
    Pump(20);
    Reap(WNOHANG);
    if (MsLeft(deadline) == 0) break;
  }
  while (Pump(0)) {
  }
  return status_;
}

termios PtySession::CurrentTermios() const {
  termios now{};
  ::tcgetattr(master_, &now);
  return now;
}

std::optional<int> PtySession::WaitExitWithoutReading(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Reap(WNOHANG) && MsLeft(deadline) > 0) ::usleep(5000);
  return status_;
}

std::string PtySession::Row(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) text += Cell(row, col).glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

CellView PtySession::Cell(int row, int col) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  vterm_screen_get_cell(screen_, pos, &cell);
  CellView view;
  if (cell.chars[0] == 0) {
    view.glyph = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) platform::AppendUtf8(static_cast<char32_t>(cell.chars[i]), view.glyph);
  }
  view.fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? -1 : (VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -2);
  view.bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? -1 : (VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -2);
  view.blink = cell.attrs.blink != 0;
  return view;
}

std::pair<int, int> PtySession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool PtySession::TermiosUnchanged() const {
  termios now{};
  if (master_ < 0) return false;
  if (::tcgetattr(master_, &now) != 0) return false;
  return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag && now.c_lflag == initial_.c_lflag &&
         now.c_cflag == initial_.c_cflag && std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/kx-e2e.XXXXXX";
  path_ = ::mkdtemp(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

}  // namespace kx::e2e
