// Directory search (find first / find next): 8.3 wildcard patterns, DOS
// attribute filtering, "." and ".." in subdirectories, the volume label,
// and entries in the byte order of their DOS names so runs repeat exactly.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

// An entry is found when it has no hidden, system or directory bit that the
// search attribute leaves out; read-only and archive never hide a file.
bool attribute_passes(uint8_t entry, uint8_t search) {
  constexpr uint8_t SELECTIVE = dosattr::HIDDEN | dosattr::SYSTEM | dosattr::DIRECTORY;
  return (entry & SELECTIVE & ~search) == 0;
}

// The label as a search reports it: a dot after the eighth character.
std::string label_as_name(const std::string& label) {
  std::string l = dosname::upper(label.substr(0, 11));
  return l.size() > 8 ? l.substr(0, 8) + "." + l.substr(8) : l;
}

FindEntry entry_of(const std::string& name, uint8_t attr, const struct stat& st) {
  FindEntry e;
  e.name = name;
  e.attr = attr;
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  hostfs::dos_time_date(st, e.time, e.date);
  return e;
}

void take_next(FindData& data) {
  FindEntry e = std::move(data.pending.back());
  data.pending.pop_back();
  data.attr = e.attr;
  data.time = e.time;
  data.date = e.date;
  data.size = e.size;
  data.name = std::move(e.name);
}

}  // namespace

int Dos::find_first(const std::string& pattern, uint8_t attr, FindData& out) {
  Impl& d = *impl_;
  d.settle();  // the sizes found include cached writes
  out = FindData{};
  DosPath p;
  if (int rc = d.parse(pattern, p, true); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, false, doserr::FILE_NOT_FOUND); rc != doserr::OK) return rc;
  if (p.parts.empty()) return doserr::FILE_NOT_FOUND;  // "C:\" names no entry
  std::string wanted = p.parts.back();
  p.parts.pop_back();
  HostEntry dir;
  if (int rc = d.resolve(p, dir); rc != doserr::OK) return rc;
  if (!dir.is_dir()) return doserr::PATH_NOT_FOUND;

  std::vector<FindEntry> found;
  if (attr == dosattr::VOLUME) {
    const DriveMapping* m = d.drive(p.drive);
    if (p.parts.empty() && !m->label.empty() && dosname::matches(wanted, label_as_name(m->label))) {
      FindEntry e = entry_of(label_as_name(m->label), dosattr::VOLUME, dir.st);
      found.push_back(e);
    }
  } else {
    if (!p.parts.empty() && attribute_passes(dosattr::DIRECTORY, attr)) {
      for (const char* dots : {".", ".."})
        if (dosname::matches(wanted, dots)) found.push_back(entry_of(dots, dosattr::DIRECTORY, dir.st));
    }
    std::vector<FindEntry> named;
    // The index gives the names in byte order of their DOS names; for names
    // differing only in case it holds the first in byte order, the one DOS
    // sees, even when that one cannot be shown (a link out of the drive).
    const std::map<std::string, std::string> names = d.indexes.names(dir.node.get(), dir.st);
    for (const auto& [name, host] : names) {
      if (!dosname::matches(wanted, name)) continue;
      struct stat st {};
      if (fstatat(dir.node.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      uint8_t a = 0;
      if (S_ISLNK(st.st_mode)) {
        // A link shows what it leads to inside the drive, resolved as any path.
        DosPath target = p;
        target.parts.push_back(name);
        HostEntry e;
        if (d.resolve(target, e) != doserr::OK || !e.exists) continue;
        st = e.st;
        a = Dos::Impl::attributes_of(e);
      } else {
        if (!hostfs::dos_visible_type(st)) continue;
        a = hostfs::dos_attributes_at(dir.node.get(), host, st);
      }
      if (attribute_passes(a, attr)) named.push_back(entry_of(name, a, st));
    }
    for (FindEntry& e : named) found.push_back(std::move(e));
  }
  if (found.empty()) return doserr::FILE_NOT_FOUND;
  // Kept in reverse so that each find_next takes the last element.
  std::reverse(found.begin(), found.end());
  out.pending = std::move(found);
  take_next(out);
  return doserr::OK;
}

int Dos::find_next(FindData& data) {
  if (data.pending.empty()) return doserr::NO_MORE_FILES;
  take_next(data);
  return doserr::OK;
}

}  // namespace dosinst
