// The headless front end: no terminal. Input comes from a key script,
// delivered one entry at a time only while the program waits; the clock is
// virtual; snapshots of the screen go to a stream.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "frontend/console_echo.h"
#include "frontend/key_script.h"
#include "frontend/screen_html.h"
#include "platform/machine.h"

namespace dosinst {

class HeadlessFrontEnd : public FrontEnd {
 public:
  // `snapshots` may be null (no --screen). `out` and `err` are the host's
  // standard output and error.
  HeadlessFrontEnd(KeyScript keys, std::ostream* snapshots, bool with_attributes, std::ostream& out,
                   std::ostream& err);

  void wait_key(Machine& m) override;
  void key_poll_empty(Machine& m, unsigned streak) override;
  void mouse_read(Machine& m, unsigned reads) override;
  void tick_unchanged(Machine& m) override;
  void console_text(Machine& m, uint8_t c) override;
  void screen_drawn(Machine& m) override;
  void fatal_error(Machine& m, const std::string& message) override;
  void command_began(Machine& m) override;
  void notice(const std::string& line) override;

  // Every snapshot also goes to this page (--screen-html); null: none.
  void html_to(ScreenHtmlFile* page) { html_ = page; }

  // The snapshot written when the program has ended.
  void finish(Machine& m);
  size_t entries_left() const { return keys_.entries.size() - next_; }

  // A mouse entry waits while the program only polls the keyboard, and a
  // key waits while the program redraws between its polls: after this many
  // empty polls in a row the entry is delivered anyway (and an exhausted
  // script ends the run), so such a loop cannot hang a run. A loop that
  // only reads the mouse ends an exhausted script after this many reads.
  static constexpr unsigned STUCK_MOUSE_POLLS = 10000;

 private:
  bool exhausted() const { return next_ >= keys_.entries.size(); }
  const KeyEntry& upcoming() const { return keys_.entries[next_]; }
  void deliver(Machine& m);  // the next entry
  void pass_expectations(Machine& m);
  // An expect that the screen does not meet ends the run (exit code 5).
  void check_expectation(Machine& m, const KeyEntry& e);
  static bool screen_shows(Machine& m, const std::string& text);
  void apply_mouse(Machine& m, const KeyEntry& e);
  // `caption` names what took it, for the page.
  void snap(Machine& m, const std::string& caption);
  void waiting();
  // Whether this empty poll finds the program settled in a wait: the
  // previous keyboard access was an empty poll of the same command, with
  // no delivery since and the drawn page unchanged since then.
  bool settled_at_poll(Machine& m, unsigned streak);

  KeyScript keys_;
  size_t next_ = 0;
  unsigned mouse_reads_ = 0;  // since the previous delivery
  unsigned polls_ = 0;        // empty key polls in a row since then
  bool polled_ = false;       // an empty poll in this command, none delivered since
  Machine::TextPage page_at_poll_{};  // the drawn page at that poll
  MouseState mouse_{};
  std::ostream* snapshots_;
  ScreenHtmlFile* html_ = nullptr;
  bool with_attributes_;
  ConsoleEcho console_;
  std::ostream& err_;
};

}  // namespace dosinst
