// SPDX-License-Identifier: MIT
#include "e2e/pty_harness.hpp"

#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/utf8.hpp"

namespace kx::e2e {

using test::MsLeft;
using test::PtyClock;

namespace {
// Joins a process on a pseudo-terminal to a libvterm screen, so that tests can type to the program
// and read what a user would see. Bytes from the process pass through Show, which feeds the
// emulator and returns its replies for the program; Row, Cell and Cursor read the resulting
// screen. That screen advances as the process is pumped, so tests wait for a state instead of
// expecting it at once. The callback table is static because libvterm keeps the pointer to it; all
// sessions share it, and the user pointer tells them apart.
VTermScreenCallbacks g_callbacks = {};
}  // namespace

PtySession::PtySession(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  g_callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
    return OnTermProp(prop, val, user);
  };
  vterm_screen_set_callbacks(screen_, &g_callbacks, this);
  // Without an alternate buffer libvterm refuses the switch to it, and alt_screen_ would stay
  // false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() { vterm_free(vt_); }

int PtySession::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = v->boolean != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = v->number;
  // libvterm stores the new property in its own state only when the callback returns non-zero.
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
  // ISIG above turns the interrupt, quit and suspend characters into signals. A control
  // character's number is its letter's place in the alphabet: Ctrl+C is 3, Ctrl+U 21, Ctrl+Z 26.
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 28;
  settings.c_cc[VERASE] = 127;
  settings.c_cc[VKILL] = 21;
  settings.c_cc[VEOF] = 4;
  settings.c_cc[VSUSP] = 26;
  settings.c_cc[VMIN] = 1;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  test::PtyStart start;
  // The wrapper comes first, then the program's path, then its arguments; after `sh -c script` the
  // path therefore becomes $0.
  start.argv = wrapper_;
  start.argv.emplace_back(ProgramUnderTest());
  start.argv.insert(start.argv.end(), args_.begin(), args_.end());
  start.environment = environment;
  start.directory = directory;
  start.stdin_path = stdin_path;
  start.settings = &settings;
  start.cols = cols_;
  start.rows = rows_;
  start.child_setup = child_setup_;
  process_.Start(start);
}

// Goes to the emulator alone: the program never receives these bytes.
void PtySession::Prefill(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void PtySession::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // The emulator is resized before the process, so what the program paints in response to the new
  // size lands on a screen that already has it.
  vterm_set_size(vt_, rows, cols);
  process_.Resize(cols, rows);
}

std::string PtySession::Show(std::string_view written) {
  vterm_input_write(vt_, written.data(), written.size());
  // The terminal's answers (the cursor position report) go back to the program.
  std::string answers;
  char reply[256];
  // Repeats until nothing is left, so a reply longer than the buffer is not held back until the
  // next call.
  for (std::size_t r = 0; (r = vterm_output_read(vt_, reply, sizeof reply)) > 0;) answers.append(reply, r);
  return answers;
}

bool PtySession::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested before the clock, so the condition is checked at least once, and once more after the
    // last pump.
    if (done()) return true;
    if (MsLeft(deadline) == 0) return false;
    // Slices of at most 50 ms let a condition outside the terminal, such as a file appearing, be
    // noticed while the program is silent. A wait of 120 ms pumps for about 50, 50 and 20.
    process_.Pump(std::min(50, MsLeft(deadline)));
  }
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  // ScreenText ends each row with a line feed, so a text that wraps onto the next row is not
  // found.
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeout_ms);
}

bool PtySession::WaitForOutput(std::string_view text, int timeout_ms) {
  return WaitUntil([&] { return output().find(text) != std::string::npos; }, timeout_ms);
}

std::optional<int> PtySession::WaitExitWithoutReading(int timeout_ms) {
  const auto deadline = PtyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (!process_.Reap(WNOHANG) && MsLeft(deadline) > 0) ::usleep(5000);
  return process_.status();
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
  // A cell that holds no character counts as a blank, which keeps the columns of a row aligned.
  if (cell.chars[0] == 0) {
    view.glyph = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
      platform::AppendUtf8(static_cast<char32_t>(cell.chars[i]), view.glyph);
  }
  // The default is tested first, since a default colour also carries an indexed or RGB type. An
  // RGB colour gives -2.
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
  // After CloseMaster there is no terminal left to ask.
  if (process_.master() < 0) return false;
  const termios now = process_.CurrentTermios();
  const termios& initial = process_.initial_settings();
  return now.c_iflag == initial.c_iflag && now.c_oflag == initial.c_oflag && now.c_lflag == initial.c_lflag &&
         now.c_cflag == initial.c_cflag && std::memcmp(now.c_cc, initial.c_cc, sizeof now.c_cc) == 0;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/kx-e2e.XXXXXX";
  path_ = ::mkdtemp(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removes symbolic links without following them, so a link to /usr/bin goes and its target
  // stays. The error code keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kx::e2e
