#include "startup/run_signals.h"

#include <cstring>

#include "platform/program_exit.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr int NOTED[] = {SIGINT, SIGTERM, SIGHUP};

// Static because a signal handler can reach nothing else; see the header.
volatile std::sig_atomic_t noted_signal = 0;
struct sigaction previous[NSIG];

void note_signal(int sig, siginfo_t* info, void* context) {
  // A second signal while the first has not ended the run yet (something
  // that does not look at the note is running) ends the program at once.
  if (noted_signal != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  noted_signal = sig;
  const struct sigaction& p = previous[sig];
  if ((p.sa_flags & SA_SIGINFO) != 0) {
    if (p.sa_sigaction != nullptr) p.sa_sigaction(sig, info, context);
  } else if (p.sa_handler != SIG_DFL && p.sa_handler != SIG_IGN && p.sa_handler != nullptr) {
    p.sa_handler(sig);
  }
}

}  // namespace

RunSignals::RunSignals() {
  noted_signal = 0;
  for (int s : NOTED) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = note_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, &previous[s]);
  }
}

RunSignals::~RunSignals() {
  for (int s : NOTED) sigaction(s, &previous[s], nullptr);
}

const volatile std::sig_atomic_t* RunSignals::note() const { return &noted_signal; }

void end_if_stopped(Run& run) {
  const volatile std::sig_atomic_t* note = run.interp.stop_signal;
  if (note != nullptr && *note != 0) throw ProgramExit{128 + *note};
  if (FrontEnd* front = run.machine.front_end()) front->busy(run.machine);
}

}  // namespace dosinst
