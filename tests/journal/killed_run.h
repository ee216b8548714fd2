// A dosinst process a test kills in the middle of its work: started with
// its output thrown away, killed with SIGKILL once the test has seen the
// moment it waits for, and reaped.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace dosinst::test {

// Starts the dosinst binary with `args`; its standard output and error go
// to /dev/null. The process id, or -1 when it could not be started.
inline pid_t start_dosinst_quietly(const std::vector<std::string>& args) {
  const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
  std::vector<char*> argv{const_cast<char*>(bin.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// Kills the process at once and reaps it; its wait status.
inline int kill_and_reap(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

}  // namespace dosinst::test
