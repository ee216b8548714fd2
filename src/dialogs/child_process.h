// A host program run on its own pseudo-terminal of 80 x 25 cells, in its
// own session and process group, as the exec commands run programs. The
// caller reads the terminal's output and may type into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "dialogs/descendants.h"

namespace dosinst {

struct ChildSpec {
  std::string path;                // host file to execute
  std::vector<std::string> argv;   // argument zero included
  std::vector<std::string> env;    // "NAME=value" entries
  std::string cwd;                 // host folder to start in
  bool terminal_input = false;     // false: standard input is at its end at once
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program; false with a reason when it could not be started
  // (the program image was not executed at all).
  bool start(const ChildSpec& command, std::string& error);

  // What one wait saw.
  struct Waited {
    bool running = true;  // false once the program has ended and all its output is read
    bool input = false;   // the other descriptor can be read
    bool input_lost = false;  // it has hung up or is not open: stop watching it
  };

  // Sleeps at most `timeout_ms` (-1: no limit) until the program writes
  // or ends, or `input_fd` (unless -1) can be read, and appends what the
  // terminal holds to `out`.
  Waited wait(std::string& out, int timeout_ms, int input_fd = -1);

  // The same without another descriptor: false once the program has ended
  // and all its output has been read.
  bool read_output(std::string& out, int timeout_ms) { return wait(out, timeout_ms).running; }

  // Kills the program's process group (SIGKILL); the waits that follow
  // see its end.
  void kill_group();

  // Types bytes into the program's terminal.
  void type(std::string_view bytes);

  // The wait status (as waitpid gives it) once read_output returned false.
  int status() const { return status_; }

  // Kills every process the program left behind (see Descendants); the
  // destructor does it too.
  void end_descendants() { descendants_.reset(); }

 private:
  bool reap(bool block);
  void drain(std::string& out);
  void finish_output(std::string& out);
  void close_master();

  // Longest sleep between exit checks when the kernel gives no process
  // descriptor that tells the end.
  static constexpr int EXIT_CHECK_MS = 50;
  // After the end, output still on its way through the terminal is
  // awaited this long; the terminal's end normally comes at once, and
  // only a program left running in the background keeps it open.
  static constexpr int LAST_OUTPUT_MS = 200;

  std::unique_ptr<Descendants> descendants_;  // from the start until the end
  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;  // readable once the program has ended
  bool exited_ = false;
  int status_ = 0;
};

// The DOS return code of an ended program: its exit code in the low byte;
// in the high byte 0 for a normal end, 1 when an interrupt (SIGINT) ended
// it, 2 for any other signal (whose low byte is then 0).
uint16_t dos_return_code(int wait_status);

}  // namespace dosinst
