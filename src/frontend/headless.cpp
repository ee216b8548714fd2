#include "frontend/headless.h"

#include <ostream>

#include "frontend/snapshot.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"

namespace dosinst {

HeadlessFrontEnd::HeadlessFrontEnd(KeyScript keys, std::ostream* snapshots, bool with_attributes,
                                   std::ostream& out, std::ostream& err)
    : keys_(std::move(keys)), snapshots_(snapshots), with_attributes_(with_attributes), console_(out), err_(err) {}

void HeadlessFrontEnd::waiting() { console_.stop(); }

void HeadlessFrontEnd::snap(Machine& m, const std::string& caption) {
  if (snapshots_) {
    *snapshots_ << machine_snapshot(m, with_attributes_);
    snapshots_->flush();
  }
  if (html_) html_->add(m, caption);
}

void HeadlessFrontEnd::apply_mouse(Machine& m, const KeyEntry& e) {
  if (e.kind != KeyEntry::Kind::release) {
    mouse_.x = static_cast<uint16_t>((e.column - 1) * 8);
    mouse_.y = static_cast<uint16_t>((e.row - 1) * 8);
  }
  if (e.kind == KeyEntry::Kind::press) mouse_.buttons = 1;
  if (e.kind == KeyEntry::Kind::release) mouse_.buttons = 0;
  m.set_mouse(mouse_);
}

// TEXT within one row of the displayed screen, compared as code page 437
// characters.
bool HeadlessFrontEnd::screen_shows(Machine& m, const std::string& text) {
  const uint8_t* cells = m.displayed_screen();
  for (int row = 0; row < 25; ++row) {
    std::string line(80, ' ');
    for (int col = 0; col < 80; ++col) line[static_cast<size_t>(col)] = static_cast<char>(cells[(row * 80 + col) * 2]);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void HeadlessFrontEnd::check_expectation(Machine& m, const KeyEntry& e) {
  if (screen_shows(m, e.text)) return;
  notice((keys_.name.empty() ? "-" : keys_.name) + ":" + std::to_string(e.line) + ": expected \"" +
         cp437_to_utf8(e.text) + "\" on the screen");
  throw ProgramExit{EXIT_EXPECTATION_FAILED};
}

void HeadlessFrontEnd::deliver(Machine& m) {
  const KeyEntry e = upcoming();
  const size_t index = next_++;
  mouse_reads_ = 0;
  polls_ = 0;
  polled_ = false;
  if (e.kind == KeyEntry::Kind::snap)
    snap(m, index < keys_.lines.size() ? "key script line " + std::to_string(keys_.lines[index]) : "snap");
  else if (e.kind == KeyEntry::Kind::key) m.push_key(e.word);
  else if (e.kind == KeyEntry::Kind::expect) check_expectation(m, e);
  else if (e.kind == KeyEntry::Kind::disk) m.dos.change_disk(e.drive, e.disk);
  else apply_mouse(m, e);
}

// The screen the program waits on is the one an expect looks at, so the
// entry after a met expect is due at the same moment.
void HeadlessFrontEnd::pass_expectations(Machine& m) {
  while (!exhausted() && upcoming().kind == KeyEntry::Kind::expect) deliver(m);
}

void HeadlessFrontEnd::wait_key(Machine& m) {
  waiting();
  // The program blocks on the keyboard: snapshots and mouse states on the
  // way are taken in order until a key is typed.
  while (!exhausted()) {
    const bool key = upcoming().kind == KeyEntry::Kind::key;
    deliver(m);
    if (key) return;
  }
  throw KeysExhausted{};
}

void HeadlessFrontEnd::command_began(Machine& /*m*/) { polled_ = false; }

// Contents are compared, not writes: a dialog that redraws the same cells
// on every pass is still waiting. A poll that does not find the program
// settled is the one the next poll is compared with.
bool HeadlessFrontEnd::settled_at_poll(Machine& m, unsigned streak) {
  const bool settled = streak >= 2 && polled_ && m.drawing_page_is(page_at_poll_);
  if (!settled) {
    polled_ = true;
    m.copy_drawing_page(page_at_poll_);
  }
  return settled;
}

void HeadlessFrontEnd::key_poll_empty(Machine& m, unsigned streak) {
  // "In a row" restarts with every delivery, also of a mouse state, so the
  // program's next pass over the keyboard is seen first.
  polls_ = streak == 1 ? 1 : polls_ + 1;
  const bool stuck = polls_ >= STUCK_MOUSE_POLLS;
  if (!settled_at_poll(m, streak) && !stuck) return;
  waiting();
  pass_expectations(m);
  if (exhausted()) throw KeysExhausted{};
  if (!upcoming().is_mouse() || stuck) deliver(m);
}

void HeadlessFrontEnd::mouse_read(Machine& m, unsigned /*reads*/) {
  // Counted here since the previous delivery of any entry, so a mouse state
  // that follows a key is seen by a full pass of the dialog loop too.
  // A key still in the buffer means the program is not waiting yet.
  if (m.keys_buffered() > 0 || ++mouse_reads_ < 2) return;
  waiting();
  // The end of the script is left to the keyboard's rule, which waits
  // until the dialog has settled, unless the loop never polls the keyboard.
  if (exhausted()) {
    if (mouse_reads_ >= STUCK_MOUSE_POLLS) throw KeysExhausted{};
    return;
  }
  if (upcoming().is_mouse()) deliver(m);
}

void HeadlessFrontEnd::tick_unchanged(Machine& m) { m.advance_ticks(1); }

void HeadlessFrontEnd::console_text(Machine& /*m*/, uint8_t c) { console_.put(c); }

void HeadlessFrontEnd::screen_drawn(Machine& /*m*/) { console_.stop(); }

void HeadlessFrontEnd::fatal_error(Machine& /*m*/, const std::string& message) {
  console_.finish();
  err_ << fatal_error_line(message);
  err_.flush();
}

void HeadlessFrontEnd::notice(const std::string& line) {
  console_.finish();
  err_ << "dosinst: " << line << "\n";
  err_.flush();
}

void HeadlessFrontEnd::finish(Machine& m) {
  console_.finish();
  snap(m, "final screen");
}

}  // namespace dosinst
