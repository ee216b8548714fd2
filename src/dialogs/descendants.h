// The processes a started program leaves behind. While the program runs
// this process is a child subreaper, so whatever the program's tree
// orphans (a double fork, a daemon in a session of its own) becomes our
// child instead of init's. When the command ends, every process in the
// program's session or process group, every child that became ours while
// it ran, and all their descendants are killed and reaped. Processes that
// were our children before, and everything else, are left alone.
#pragma once

#include <set>
#include <sys/types.h>
#include <utility>

namespace dosinst {

class Descendants {
 public:
  // Notes the children this process has now and becomes a subreaper.
  Descendants();
  // Ends whatever is left and stops being a subreaper (unless it was one
  // before).
  ~Descendants();
  Descendants(const Descendants&) = delete;
  Descendants& operator=(const Descendants&) = delete;

  // The started program, leader of its own session and process group.
  void watch(pid_t leader) { leader_ = leader; }

  // Kills and reaps every descendant still there; returns how many were
  // killed.
  int end_all();

 private:
  using Identity = std::pair<pid_t, unsigned long long>;  // pid and start time, against reuse
  std::set<Identity> before_;
  pid_t leader_ = -1;
  bool was_subreaper_ = false;
};

}  // namespace dosinst
