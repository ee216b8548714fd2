#include "frontend/terminal_signals.h"

#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace dosinst {

namespace {

constexpr int NOTED[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int FATAL[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Static because a signal handler can reach nothing else; see the header.
volatile std::sig_atomic_t noted_signal = 0;
char reset_bytes[256];
volatile std::sig_atomic_t reset_length = 0;
volatile std::sig_atomic_t reset_fd = -1;
struct termios saved_modes;
volatile std::sig_atomic_t modes_saved = 0;
struct sigaction previous[32];
// The stack the fatal handler runs on: a stack overflow leaves none, and
// the terminal must still be put back. Used only when no alternate stack
// is there already (a sanitizer sets up its own).
alignas(16) char alternate_stack[64 * 1024];
stack_t previous_stack;
bool own_stack = false;

void note(int sig) { noted_signal = sig; }

void fatal(int sig) {
  if (reset_fd >= 0) {
    if (reset_length > 0) {
      ssize_t ignored = ::write(reset_fd, reset_bytes, static_cast<size_t>(reset_length));
      (void)ignored;
    }
    if (modes_saved) tcsetattr(reset_fd, TCSANOW, &saved_modes);
  }
  // The handler was installed with SA_RESETHAND: raising again runs the
  // default action (or the sanitizer's handler that was there before).
  sigaction(sig, &previous[sig], nullptr);
  raise(sig);
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &previous[sig]);
}

void set_up_alternate_stack() {
  own_stack = false;
  if (sigaltstack(nullptr, &previous_stack) != 0) return;
  if ((previous_stack.ss_flags & SS_DISABLE) == 0) return;  // one is there
  stack_t st{};
  st.ss_sp = alternate_stack;
  st.ss_size = sizeof alternate_stack;
  own_stack = sigaltstack(&st, nullptr) == 0;
}

void restore_alternate_stack() {
  if (own_stack) sigaltstack(&previous_stack, nullptr);
  own_stack = false;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  noted_signal = 0;
  set_up_alternate_stack();
  for (int s : NOTED) install(s, note, 0);
  for (int s : FATAL) install(s, fatal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
}

TerminalSignals::~TerminalSignals() {
  disarm_reset();
  for (int s : NOTED) sigaction(s, &previous[s], nullptr);
  for (int s : FATAL) sigaction(s, &previous[s], nullptr);
  restore_alternate_stack();
}

int TerminalSignals::pending() const { return noted_signal; }

void TerminalSignals::arm_reset(int fd, const std::string& sequence) {
  reset_fd = -1;
  const size_t n = sequence.size() < sizeof reset_bytes ? sequence.size() : sizeof reset_bytes;
  std::memcpy(reset_bytes, sequence.data(), n);
  reset_length = static_cast<std::sig_atomic_t>(n);
  modes_saved = tcgetattr(fd, &saved_modes) == 0 ? 1 : 0;
  reset_fd = fd;
}

void TerminalSignals::disarm_reset() {
  reset_fd = -1;
  reset_length = 0;
  modes_saved = 0;
}

}  // namespace dosinst
