#include "dialogs/descendants.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace dosinst {

namespace {

struct ProcessEntry {
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
  char state = '?';
  unsigned long long start_time = 0;
};

// One process as /proc/PID/stat tells it; false when it is gone. The name
// in parentheses may hold anything, so the fields are read after the last
// closing parenthesis.
bool read_entry(pid_t pid, ProcessEntry& e) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  fields >> e.state >> e.parent >> e.group >> e.session;
  // Fields 8 to 21, then the start time (field 22).
  std::string skip;
  for (int i = 0; i < 14; ++i) fields >> skip;
  fields >> e.start_time;
  return static_cast<bool>(fields);
}

std::map<pid_t, ProcessEntry> all_processes() {
  std::map<pid_t, ProcessEntry> out;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return out;
  while (const dirent* d = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(d->d_name, &end, 10);
    if (end == d->d_name || *end != '\0' || pid <= 0) continue;
    ProcessEntry e;
    if (read_entry(static_cast<pid_t>(pid), e)) out.emplace(static_cast<pid_t>(pid), e);
  }
  closedir(dir);
  return out;
}

// True when the process was our child and is reaped now.
bool reap_if_ours(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  return r == pid;
}

void short_pause() {
  const timespec pause{0, 2'000'000};  // 2 ms: time for the kernel to reparent orphans
  nanosleep(&pause, nullptr);
}

}  // namespace

Descendants::Descendants() {
  int flag = 0;
  if (prctl(PR_GET_CHILD_SUBREAPER, &flag) == 0) was_subreaper_ = flag != 0;
  const pid_t self = getpid();
  for (const auto& [pid, e] : all_processes())
    if (e.parent == self) before_.insert({pid, e.start_time});
  if (!was_subreaper_) prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Descendants::~Descendants() {
  end_all();
  if (!was_subreaper_) prctl(PR_SET_CHILD_SUBREAPER, 0);
}

int Descendants::end_all() {
  const pid_t self = getpid();
  int killed = 0;
  // Each round kills what it finds; children of the killed are orphaned
  // to us and found by the next round.
  for (int round = 0; round < 200; ++round) {
    const std::map<pid_t, ProcessEntry> procs = all_processes();
    std::set<pid_t> doomed;
    for (const auto& [pid, e] : procs) {
      if (pid == self) continue;
      const bool in_program = leader_ > 0 && (e.session == leader_ || e.group == leader_);
      const bool orphan_of_program = e.parent == self && before_.count({pid, e.start_time}) == 0;
      if (in_program || orphan_of_program) doomed.insert(pid);
    }
    // Their descendants, however deep.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [pid, e] : procs)
        if (pid != self && doomed.count(pid) == 0 && doomed.count(e.parent) != 0) grew = doomed.insert(pid).second;
    }
    int alive = 0;
    for (pid_t pid : doomed) {
      const ProcessEntry& e = procs.at(pid);
      if (e.state != 'Z' && e.state != 'X') {
        kill(pid, SIGKILL);
        ++alive;
      }
    }
    int reaped = 0;
    for (pid_t pid : doomed)
      if (procs.at(pid).parent == self && reap_if_ours(pid)) ++reaped;
    // Zombies of others go with their parents, which are among the killed.
    if (alive == 0 && reaped == 0) break;
    killed += alive;
    short_pause();
  }
  return killed;
}

}  // namespace dosinst
