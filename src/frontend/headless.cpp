#include "frontend/headless.h"

#include <ostream>

#include "frontend/snapshot.h"
#include "platform/program_exit.h"

namespace dosinst {

HeadlessFrontEnd::HeadlessFrontEnd(KeyScript keys, std::ostream* snapshots, bool with_attributes,
                                   std::ostream& out, std::ostream& err)
    : keys_(std::move(keys)), snapshots_(snapshots), with_attributes_(with_attributes), console_(out), err_(err) {}

void HeadlessFrontEnd::waiting() { console_.stop(); }

void HeadlessFrontEnd::snap(Machine& m) {
  if (snapshots_) {
    *snapshots_ << machine_snapshot(m, with_attributes_);
    snapshots_->flush();
  }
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

void HeadlessFrontEnd::deliver(Machine& m) {
  const KeyEntry e = upcoming();
  ++next_;
  mouse_reads_ = 0;
  polls_ = 0;
  if (e.kind == KeyEntry::Kind::snap) snap(m);
  else if (e.kind == KeyEntry::Kind::key) m.push_key(e.word);
  else apply_mouse(m, e);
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

void HeadlessFrontEnd::key_poll_empty(Machine& m, unsigned streak) {
  // "In a row" restarts with every delivery, also of a mouse state, so the
  // program's next pass over the keyboard is seen first.
  polls_ = streak == 1 ? 1 : polls_ + 1;
  if (polls_ < 2) return;
  waiting();
  if (exhausted()) throw KeysExhausted{};
  const bool mouse = upcoming().is_mouse();
  if (!mouse || streak >= STUCK_MOUSE_POLLS) deliver(m);
}

void HeadlessFrontEnd::mouse_read(Machine& m, unsigned /*reads*/) {
  // Counted here since the previous delivery of any entry, so a mouse state
  // that follows a key is seen by a full pass of the dialog loop too.
  // A key still in the buffer means the program is not waiting yet.
  if (m.keys_buffered() > 0 || ++mouse_reads_ < 2) return;
  waiting();
  if (exhausted()) throw KeysExhausted{};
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
  snap(m);
}

}  // namespace dosinst
