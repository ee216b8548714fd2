// Reports of changes on the host folders to the change observer. Every
// report is made after the host call succeeded, so the observer sees only
// what really happened.
#include "platform/dos.h"
#include "platform/dos_impl.h"

namespace dosinst {

void Dos::set_change_observer(std::function<void(const DosChange&)> observer) {
  impl_->observer = std::move(observer);
}

void Dos::report_change(const DosChange& change) const { impl_->notify(change); }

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
