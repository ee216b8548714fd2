// Reports of changes on the host folders to the change observer, and the
// intents before them. Every report is made after the host call succeeded,
// so the observer sees only what really happened; every intent is told
// before the host call, so the hook can keep what the change will destroy.
#include "platform/dos.h"
#include "platform/dos_impl.h"

namespace dosinst {

void Dos::set_change_observer(std::function<void(const DosChange&)> observer) {
  impl_->observer = std::move(observer);
}

void Dos::report_change(const DosChange& change) const { impl_->notify(change); }

void Dos::set_intent_hook(std::function<void(const DosIntent&)> hook) { impl_->intent_hook = std::move(hook); }

void Dos::announce_change(const DosIntent& intent) const {
  if (impl_->intent_hook) impl_->intent_hook(intent);
}

void Dos::Impl::intend(DosIntent::Kind kind, const DosPath& p, const HostEntry& e) const {
  if (!intent_hook) return;
  DosIntent i;
  i.kind = kind;
  i.dos_path = p.text();
  i.host_path = e.host;
  i.exists = e.exists;
  i.is_dir = e.is_dir();
  intent_hook(i);
}

// An entry that exists, found by a walk of its own (deltree).
void Dos::Impl::intend_at(DosIntent::Kind kind, const DosPath& p, const std::string& host, bool is_dir) const {
  if (!intent_hook) return;
  DosIntent i;
  i.kind = kind;
  i.dos_path = p.text();
  i.host_path = host;
  i.exists = true;
  i.is_dir = is_dir;
  intent_hook(i);
}

void Dos::Impl::intend_move(DosIntent::Kind kind, const DosPath& from, const HostEntry& ef, const DosPath& to,
                            const HostEntry& et) const {
  if (!intent_hook) return;
  DosIntent i;
  i.kind = kind;
  i.dos_path = from.text();
  i.host_path = ef.host;
  i.exists = ef.exists;
  i.is_dir = ef.is_dir();
  i.to_dos_path = to.text();
  i.to_host_path = et.host;
  i.to_exists = et.exists;
  intent_hook(i);
}

void Dos::Impl::notify(const DosChange& change) const {
  if (observer) observer(change);
}

void Dos::Impl::note_open(uint16_t handle, const std::string& host, bool created, bool existed) {
  auto it = files.find(handle);
  if (it == files.end()) return;
  it->second.host = host;
  it->second.created = created;
  it->second.existed = existed;
}

// A created file counts as written even when nothing went into it: it is
// there now, or was emptied.
void Dos::Impl::note_closed(const OpenFile& f) const {
  if (!f.created && !f.changed) return;
  DosChange c;
  c.kind = f.created && !f.existed ? DosChange::Kind::created : DosChange::Kind::written;
  c.dos_path = f.dos_path;
  c.host_path = f.host;
  notify(c);
}

void Dos::Impl::note_path(DosChange::Kind kind, const DosPath& p, const std::string& host) const {
  DosChange c;
  c.kind = kind;
  c.dos_path = p.text();
  c.host_path = host;
  notify(c);
}

void Dos::Impl::note_move(DosChange::Kind kind, const DosPath& from, const std::string& from_host, const DosPath& to,
                          const std::string& to_host, bool target_existed) const {
  DosChange c;
  c.kind = kind;
  c.dos_path = from.text();
  c.host_path = from_host;
  c.to_dos_path = to.text();
  c.to_host_path = to_host;
  c.target_existed = target_existed;
  notify(c);
}

void Dos::Impl::note_attributes(const DosPath& p, const std::string& host, uint16_t attr) const {
  DosChange c;
  c.kind = DosChange::Kind::attributes;
  c.dos_path = p.text();
  c.host_path = host;
  c.attr = attr;
  notify(c);
}

}  // namespace dosinst
