/*
 * Turns each change reported by the emulated DOS into one tab-separated line and flushes it to the
 * log stream. record takes the changes in order and keeps back a created or written one in held_,
 * so that the next change decides whether its line is printed, dropped or folded into that of a
 * replaced target. finish writes what is still held, and the destructor calls it too.
 * open_change_log joins a log to the file it writes to, and attach_change_log makes it the
 * observer of a Dos.
 */
#include "app/change_log.h"


#include "files/replacement.h"
#include "platform/cp437.h"

namespace dosinst {

namespace {

// The switch has no default, so a compiler can warn when a new Kind lacks a word; a value outside
// the enum falls through to "?". The word "edited" is not a Kind: write_replacement puts it in.
const char* kind_word(DosChange::Kind k) {
  switch (k) {
    case DosChange::Kind::created: return "created";
    case DosChange::Kind::written: return "written";
    case DosChange::Kind::deleted: return "deleted";
    case DosChange::Kind::renamed: return "renamed";
    case DosChange::Kind::replaced: return "replaced";
    case DosChange::Kind::attributes: return "attributes";
    case DosChange::Kind::made_dir: return "mkdir";
    case DosChange::Kind::removed_dir: return "rmdir";
    case DosChange::Kind::ran: return "ran";
    case DosChange::Kind::disk_changed: return "disk";
  }
  return "?";
}

// Read-only, hidden, system, archive as "RHSA", a "-" for each bit clear.
std::string attribute_letters(uint16_t attr) {
  std::string s = "----";
  if (attr & dosattr::READ_ONLY) s[0] = 'R';
  if (attr & dosattr::HIDDEN) s[1] = 'H';
  if (attr & dosattr::SYSTEM) s[2] = 'S';
  if (attr & dosattr::ARCHIVE) s[3] = 'A';
  return s;
}

bool moves(DosChange::Kind k) { return k == DosChange::Kind::renamed || k == DosChange::Kind::replaced; }

bool writes_file(DosChange::Kind k) { return k == DosChange::Kind::created || k == DosChange::Kind::written; }

}  // namespace

std::string change_log_line(const DosChange& c) {
  std::string line = kind_word(c.kind);
  line += '\t';
  line += cp437_to_utf8(c.dos_path);
  if (moves(c.kind)) line += " -> " + cp437_to_utf8(c.to_dos_path);
  line += '\t';
  line += c.host_path;
  if (moves(c.kind)) line += " -> " + c.to_host_path;
  if (c.kind == DosChange::Kind::attributes) line += '\t' + attribute_letters(c.attr);
  if (c.kind == DosChange::Kind::disk_changed) line += "\tdisk " + std::to_string(c.disk);
  if (c.kind == DosChange::Kind::ran) {
    line += "\texit code " + std::to_string(c.exit_code);
    if (!c.arguments.empty()) line += '\t' + cp437_to_utf8(c.arguments);
  }
  return line;
}

ChangeLog::~ChangeLog() { finish(); }

void ChangeLog::record(const DosChange& c) {
  // Here c.dos_path is the temporary file and c.to_dos_path the target. Created T.TMP followed by
  // replaced T.TMP -> A.INI gives a single line for A.INI. A replacement whose source is not the
  // held file goes on below and is logged as "replaced" with both paths.
  if (c.kind == DosChange::Kind::replaced && held_ && held_->dos_path == c.dos_path) {
    held_.reset();
    write_replacement(c);
    return;
  }
  // A temporary file that a failed command removed again changed nothing.
  if (c.kind == DosChange::Kind::deleted && held_ && held_->dos_path == c.dos_path && is_temp_name(c.dos_path)) {
    held_.reset();
    return;
  }
  // The held line goes out before the new change is looked at, which keeps the log in the order of
  // events.
  if (held_) {
    write(*held_);
    held_.reset();
  }
  if (writes_file(c.kind)) {
    held_ = c;
    return;
  }
  write(c);
}

void ChangeLog::finish() {
  if (held_) write(*held_);
  // Emptying held_ makes a second call harmless: finish_log calls finish, and the destructor calls
  // it again later.
  held_.reset();
  out_.flush();
}

// A file written through a temporary one: for the user the target was
// edited (an INI or start-up file) or written (a copy, an unpacked
// member), or created when it was not there before.
void ChangeLog::write_replacement(const DosChange& c) {
  DosChange target;
  target.kind = c.target_existed ? DosChange::Kind::written : DosChange::Kind::created;
  target.dos_path = c.to_dos_path;
  target.host_path = c.to_host_path;
  std::string line = change_log_line(target);
  // The first tab ends the kind word, so "written\tC:\A.INI" has its first 7 characters replaced
  // and becomes "edited\tC:\A.INI".
  if (c.target_existed && replacement_is_edit(c.dos_path)) line.replace(0, line.find('\t'), "edited");
  out_ << line << '\n';
  out_.flush();
}

void ChangeLog::write(const DosChange& c) {
  out_ << change_log_line(c) << '\n';
  out_.flush();
}

std::unique_ptr<ChangeLogFile> open_change_log(const std::string& path, std::string& error) {
  std::unique_ptr<HostOutputFile> out = HostOutputFile::open("--log", path, error);
  if (!out) return nullptr;
  auto file = std::make_unique<ChangeLogFile>();
  // ChangeLog keeps a reference to the stream, not the stream itself. Moving the unique_ptr below
  // leaves the HostOutputFile where it is, and since log is declared after file in ChangeLogFile
  // it is destroyed first, while its destructor can still write.
  file->log = std::make_unique<ChangeLog>(out->stream());
  file->file = std::move(out);
  return file;
}

void attach_change_log(ChangeLogFile* file, Dos& dos) {
  if (file == nullptr) return;
  ChangeLog* log = file->log.get();
  // The observer holds a bare pointer, so it has to be cleared, or dos be gone, before the
  // ChangeLogFile is destroyed.
  dos.set_change_observer([log](const DosChange& c) { log->record(c); });
}

}  // namespace dosinst
