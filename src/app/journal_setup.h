// --journal DIR joined to a run: the journal made over the run's drive
// folders, its intent hook and its completions on the emulated DOS, beside
// the change log of --log (one observer tells both).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/change_log.h"
#include "journal/journal.h"
#include "platform/dos.h"

namespace dosinst {

// Null without the option; false with `error` set when the journal cannot
// be made there.
bool open_journal(const std::optional<std::string>& dir, const DosConfig& dos, std::unique_ptr<Journal>& journal,
                  std::string& error);

// Sets the change observer (the log's and the journal's) and the intent
// hook; `say` is told a journal failure before the run ends.
void attach_observers(ChangeLogFile* log, Journal* journal, Dos& dos, std::function<void(const std::string&)> say);

// After the run: a journal that failed makes the exit code 2.
int journal_exit_code(const Journal* journal, int code);

}  // namespace dosinst
