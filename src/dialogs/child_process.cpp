#include "dialogs/child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace dosinst {

namespace {

std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the new process, before the program image replaces it: only calls
// that are safe between fork and exec.
[[noreturn]] void exec_child(const ChildSpec& command, char* const* argv, char* const* envp, int report_fd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!command.terminal_input) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      if (null_fd != STDIN_FILENO) close(null_fd);
    }
  }
  int error = 0;
  if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) error = errno;
  if (error == 0) {
    execve(command.path.c_str(), argv, envp);
    error = errno;
  }
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    reap(true);
  }
  descendants_.reset();
  close_master();
  if (pidfd_ >= 0) close(pidfd_);
}

void ChildProcess::close_master() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

bool ChildProcess::start(const ChildSpec& command, std::string& error) {
  std::vector<char*> argv = c_strings(command.argv);
  std::vector<char*> envp = c_strings(command.env);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // Orphans of the program's tree come to us from its first fork on.
  descendants_ = std::make_unique<Descendants>();
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    error = std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    exec_child(command, argv.data(), envp.data(), report[1]);
  }
  close(report[1]);
  pid_ = pid;
  master_ = master;
  descendants_->watch(pid);
  // The report pipe closes on a successful exec; otherwise it carries errno.
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    reap(true);
    close_master();
    error = std::strerror(child_error);
    return false;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A descriptor that becomes readable when the program ends, so a wait
  // needs no timer to notice the end; older kernels have none.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

bool ChildProcess::reap(bool block) {
  if (exited_ || pid_ <= 0) return exited_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  } else if (r < 0) {
    exited_ = true;  // nothing left to wait for
  }
  return exited_;
}

// Reads what the terminal holds now; closes it at its end.
void ChildProcess::drain(std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, or EIO once every slave side has closed.
    close_master();
    return;
  }
}

ChildProcess::Waited ChildProcess::wait(std::string& out, int timeout_ms, int input_fd) {
  Waited w;
  if (exited_) {
    finish_output(out);
    w.running = false;
    return w;
  }
  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  auto watch = [&](int fd) {
    if (fd < 0) return -1;
    fds[count] = pollfd{fd, POLLIN, 0};
    return static_cast<int>(count++);
  };
  const int output_at = watch(master_);
  watch(pidfd_);
  const int input_at = watch(input_fd);
  int timeout = timeout_ms;
  if (pidfd_ < 0 && (timeout < 0 || timeout > EXIT_CHECK_MS)) timeout = EXIT_CHECK_MS;
  if (poll(fds.data(), count, timeout) > 0) {
    if (output_at >= 0 && fds[output_at].revents != 0) drain(out);
    if (input_at >= 0) {
      const short seen = fds[input_at].revents;
      w.input = (seen & POLLIN) != 0;
      w.input_lost = !w.input && (seen & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
  }
  if (reap(false)) {
    finish_output(out);
    w.running = false;
  }
  return w;
}

// The program has ended, but what it wrote last may still be on its way
// through the terminal: read until the terminal ends, or until nothing
// came for a while (something it started in the background holds the
// terminal open).
void ChildProcess::finish_output(std::string& out) {
  while (master_ >= 0) {
    struct pollfd p {};
    p.fd = master_;
    p.events = POLLIN;
    const int ready = poll(&p, 1, LAST_OUTPUT_MS);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      close_master();
      return;
    }
    drain(out);
  }
}

void ChildProcess::kill_group() {
  if (pid_ <= 0 || exited_) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
}

void ChildProcess::type(std::string_view bytes) {
  if (master_ < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // the terminal does not take more now: the keys are dropped
  }
}

uint16_t dos_return_code(int wait_status) {
  if (WIFEXITED(wait_status)) return static_cast<uint16_t>(WEXITSTATUS(wait_status) & 0xFF);
  if (WIFSIGNALED(wait_status)) return WTERMSIG(wait_status) == SIGINT ? 0x0100 : 0x0200;
  return 0;
}

}  // namespace dosinst
