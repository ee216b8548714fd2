// The emulated DOS: construction, version, environment, drives, critical
// errors and fault injection. Paths, handles, search, disks and memory are
// in their own units.
#include "platform/dos.h"

#include <unistd.h>

#include <algorithm>

#include "platform/dos_impl.h"
#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

// The root keeps its trailing backslash and later parts are joined without one at the end: drive 2
// with no parts gives "C:\", with GAMES and X it gives "C:\GAMES\X".
std::string DosPath::text() const {
  std::string s;
  s += static_cast<char>('A' + drive);
  s += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

Dos::Impl::Impl(DosConfig c) : config(std::move(c)) {
  // -1 marks an unmapped letter; drive() tests for it before indexing config.drives.
  mapping_index.fill(-1);
  // Comes before the loop, which copies each host_dir into root: an image's host_dir must already
  // name its unpacked folder.
  mount_images();
  for (size_t i = 0; i < config.drives.size(); ++i) {
    DriveMapping& d = config.drives[i];
    d.letter = static_cast<char>(dosname::upper(std::string(1, d.letter))[0]);
    if (d.letter < 'A' || d.letter > 'Z') continue;
    int n = d.letter - 'A';
    // A letter given again is the next disk of its set; disk 1 is in the drive.
    disk_set[n].push_back(static_cast<int>(i));
    // The first entry for a letter wins. With A: at entries 0 and 2, disk_set[0] holds 0 and 2
    // while mapping_index[0] stays 0.
    if (mapping_index[n] >= 0) continue;
    mapping_index[n] = static_cast<int>(i);
    if (!d.host_dir.empty()) root[n] = hostfs::real_path(d.host_dir).value_or(d.host_dir);
  }
  open_roots();
  // C: when it is mapped, else the first mapped letter.
  current = 2;
  // With nothing mapped at all, current stays 2 although drive(2) is null, so drive_of(0) then
  // yields -1.
  if (mapping_index[2] < 0) {
    auto first = std::find_if(mapping_index.begin(), mapping_index.end(), [](int i) { return i >= 0; });
    current = first == mapping_index.end() ? 2 : static_cast<int>(first - mapping_index.begin());
  }
}

// Null for a number outside 0-25 as well as for an unmapped letter, so callers may pass unchecked
// numbers. The pointer refers into config.drives.
const DriveMapping* Dos::Impl::drive(int d) const {
  if (d < 0 || d >= 26 || mapping_index[d] < 0) return nullptr;
  return &config.drives[mapping_index[d]];
}

// Turns the DOS numbering into the internal one: 0 becomes current, 3 becomes 2 (C:), and an
// unmapped drive becomes -1.
int Dos::Impl::drive_of(int drive_or_default) const {
  int d = drive_or_default == 0 ? current : drive_or_default - 1;
  return drive(d) ? d : -1;
}

int Dos::Impl::critical_error(int code) const {
  if (critical) critical();
  return code;
}

// The order decides which error wins: a missing disk is reported before any write check. A change
// on a CD-ROM is refused without calling the critical error handler. A nonzero handle_code
// replaces the code of the two critical errors only.
int Dos::Impl::check_drive(int d, bool changes, int handle_code) const {
  const DriveMapping* m = drive(d);
  if (!m) return doserr::INVALID_DRIVE;
  if (m->host_dir.empty()) return critical_error(handle_code ? handle_code : doserr::NOT_READY);
  if (changes && m->type == DriveType::cdrom) return doserr::ACCESS_DENIED;
  if (changes && m->read_only) return critical_error(handle_code ? handle_code : doserr::WRITE_PROTECTED);
  return doserr::OK;
}

// Faults are tried in the order they were injected, and the first one due decides the result. With
// skip 1 and times 2, the first matching call passes, the next two fail and later ones pass again.
int Dos::Impl::fault(DosOp op, const std::string& dos_path) {
  if (faults.empty()) return doserr::OK;  // every read and write asks
  std::string upper_path = dosname::upper(dos_path);
  for (DosFault& f : faults) {
    if (f.op != op) continue;
    if (!f.path_contains.empty() && upper_path.find(dosname::upper(f.path_contains)) == std::string::npos) continue;
    if (f.skip > 0) {
      // The search goes on after this, so one call can use up a skip in several matching faults.
      --f.skip;
      continue;
    }
    if (f.times == 0) continue;
    // A negative count is never lowered, which makes -1 last for ever.
    if (f.times > 0) --f.times;
    return f.error;
  }
  return doserr::OK;
}

Dos::Dos(DosConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Dos::~Dos() {
  // Handles left open are closed as DOS closes them when a program ends:
  // their cached data still goes to the disk (while the fault table lives).
  for (auto& [handle, f] : impl_->files) f.cache.close();
}

uint8_t Dos::version_major() const { return impl_->config.version_major; }
uint8_t Dos::version_minor() const { return impl_->config.version_minor; }

std::optional<std::string> Dos::getenv(const std::string& upper_name) const {
  for (const auto& [name, value] : impl_->config.environment)
    if (name == upper_name) return value;
  return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& Dos::environment() const { return impl_->config.environment; }

// An existing name is overwritten in place and keeps its position; a new one goes to the end,
// which may invalidate references into environment().
void Dos::setenv(const std::string& name, const std::string& value) {
  for (auto& [n, v] : impl_->config.environment)
    if (n == name) {
      v = value;
      return;
    }
  impl_->config.environment.emplace_back(name, value);
}

const std::string& Dos::program_path() const { return impl_->config.program_path; }

void Dos::set_critical_error_handler(std::function<void()> handler) { impl_->critical = std::move(handler); }

int Dos::current_drive() const { return impl_->current; }

int Dos::set_current_drive(int drive) {
  if (!impl_->drive(drive)) return doserr::INVALID_DRIVE;
  impl_->current = drive;
  return doserr::OK;
}

bool Dos::drive_valid(int drive) const { return impl_->drive(drive) != nullptr; }

int Dos::last_drive() const {
  for (int d = 25; d >= 0; --d)
    if (impl_->drive(d)) return d;
  return -1;
}

const DriveMapping* Dos::mapping(int drive) const { return impl_->drive(drive); }

// On an invalid drive `out` is left as it was.
int Dos::current_dir(int drive_or_default, std::string& out) const {
  int d = impl_->drive_of(drive_or_default);
  if (d < 0) return doserr::INVALID_DRIVE;
  out.clear();
  for (size_t i = 0; i < impl_->cwd[d].size(); ++i) {
    if (i) out += '\\';
    out += impl_->cwd[d][i];
  }
  return doserr::OK;
}

void Dos::inject_fault(const DosFault& fault) { impl_->faults.push_back(fault); }
void Dos::clear_faults() { impl_->faults.clear(); }

}  // namespace dosinst
