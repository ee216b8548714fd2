/*
 * Ties a journal to a run: it is made first, then hooked to the DOS's intents and changes, and its
 * failure finally overrides the exit code.
 */
#include "app/journal_setup.h"

#include "platform/program_exit.h"

namespace dosinst {

bool open_journal(const std::optional<std::string>& dir, const DosConfig& dos, std::unique_ptr<Journal>& journal,
                  std::string& error) {
  if (!dir) return true;
  journal = Journal::create(*dir, dos.drives, error);
  return journal != nullptr;
}

void attach_observers(ChangeLogFile* log, Journal* journal, Dos& dos, std::function<void(const std::string&)> say) {
  attach_change_log(log, dos);
  if (journal == nullptr) return;
  journal->on_failure(std::move(say));
  ChangeLog* change_log = log != nullptr ? log->log.get() : nullptr;
  // The lambdas hold raw pointers, so the log and journal must outlive the DOS's use of them.
  dos.set_change_observer([change_log, journal](const DosChange& c) {
    if (change_log) change_log->record(c);
    journal->after(c);
  });
  dos.set_intent_hook([journal](const DosIntent& i) { journal->before(i); });
}

int journal_exit_code(const Journal* journal, int code) {
  return journal != nullptr && !journal->failure().empty() ? EXIT_SETUP_ERROR : code;
}

}  // namespace dosinst
