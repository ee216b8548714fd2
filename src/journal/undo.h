// dosinst --undo DIR [--force] [--dry-run]: reverses the run whose journal
// DIR holds, latest change first. Every entry goes back to its first state:
// a created file is removed, a changed or deleted one restored from its
// backup with its metadata (written beside and renamed over), a created
// directory removed when it is empty again, a removed one made again. A
// file the run left in a state it no longer has (changed since) stops the
// undo before anything is changed, unless --force. Every path goes through
// the emulated DOS over the journal's drive folders, so nothing outside them
// is ever touched. Done again after an interruption, it completes.
#pragma once

#include <iosfwd>
#include <string>

namespace dosinst {

struct UndoOptions {
  std::string dir;
  bool force = false;
  bool dry_run = false;
};

// Prints one line per action on `out`; returns 0 when everything was put
// back, 1 when something changed since the run (nothing done) or an action
// failed, 2 when the journal cannot be read.
int run_undo(const UndoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dosinst
