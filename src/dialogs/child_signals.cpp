#include "dialogs/child_signals.h"

#include <csignal>
#include <cstring>

namespace dosinst {

namespace {

constexpr int NOTED[] = {SIGINT, SIGTERM, SIGHUP};

// Static because a signal handler can reach nothing else; see the header.
volatile std::sig_atomic_t noted_signal = 0;
struct sigaction previous[NSIG];

void note(int sig) { noted_signal = sig; }

}  // namespace

ChildRunSignals::ChildRunSignals() {
  noted_signal = 0;
  for (int s : NOTED) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, &previous[s]);
  }
}

ChildRunSignals::~ChildRunSignals() {
  for (int s : NOTED) sigaction(s, &previous[s], nullptr);
}

int ChildRunSignals::pending() const { return noted_signal; }

}  // namespace dosinst
