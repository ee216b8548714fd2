/*
 * Converts between lists of fields and the tab-separated lines of the journal, and rebuilds a
 * whole journal into drives, paths and programs. Writing joins escaped fields; reading splits at
 * tabs first and unescapes afterwards, so any field text survives the round trip. parse_journal
 * leans on the order of lines: the head comes first, and a path's "first" line precedes every
 * change or completion that names it. A malformed complete line stops the parse with its line
 * number.
 */
#include "journal/journal_format.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "platform/cp437.h"

namespace dosinst {

namespace {

// Tab and newline are the format's own separators and the percent sign starts an escape, so none
// of them may appear raw inside a field.
bool escaped(char c) { return c == '%' || c == '\t' || c == '\n' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Works in one pass, so decoded text is not decoded again: "%2509" becomes "%09" and not a tab. A
// percent sign without two hex digits after it is kept as it stands.
std::string unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 && hex_value(field[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2]));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Accepts the text only if all of it is a number in range: "12" passes, while "", "12x" and an
// overflow fail. After "12x" the output already holds 12, so use it only on true.
template <typename T>
bool number(const std::string& s, T& out, int base = 10) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// Reads the state that starts at field `at`. With `first` it expects the form that carries a
// backup and metadata, otherwise the completion form with size and checksum; field counts must
// match exactly.
bool parse_state(const std::vector<std::string>& f, size_t at, bool first, EntryState& out) {
  if (f.size() <= at) return false;
  const std::string& kind = f[at];
  if (kind == "absent") {
    out.kind = EntryState::Kind::absent;
    return f.size() == at + 1;
  }
  if (first) {
    if (kind != "file" && kind != "dir") return false;
    out.kind = kind == "file" ? EntryState::Kind::file : EntryState::Kind::dir;
    // The kind, the backup name and six metadata fields make eight, so a "first" line for an
    // existing entry has ten fields in all.
    if (f.size() != at + 8) return false;
    out.backup = f[at + 1];
    // A backup is named by its number: six digits, nothing a path could hide in.
    if (out.kind == EntryState::Kind::file &&
        (out.backup.size() != 6 || out.backup.find_first_not_of("0123456789") != std::string::npos))
      return false;
    return parse_metadata(f, at + 2, out.metadata);
  }
  if (kind == "dir") {
    out.kind = EntryState::Kind::dir;
    return f.size() == at + 1;
  }
  // A SHA-256 written in hex has 64 characters; only the length is checked here.
  if (kind != "file" || f.size() != at + 3 || f[at + 2].size() != 64) return false;
  out.kind = EntryState::Kind::file;
  out.sha256 = f[at + 2];
  return number(f[at + 1], out.size);
}

}  // namespace

std::string journal_escape(std::string_view field) {
  std::string out;
  // Room for the percent sign, two hex digits and the terminator.
  char hex[4];
  for (char c : field) {
    if (escaped(c)) {
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// A tab inside a field is stored as %09, so it cannot split the line. An empty line still gives
// one empty field, so the result always has a first element.
std::vector<std::string> journal_fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(unescape(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::string journal_line(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '\t';
    out += journal_escape(fields[i]);
  }
  out += '\n';
  return out;
}

// The order and the number bases must match parse_metadata: attributes in hex, mode in octal, the
// rest decimal. Attributes 0x20 and mode 0644 become "20" and "644".
std::vector<std::string> metadata_fields(const HostMetadata& m) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(m.mode));
  char attr[8];
  std::snprintf(attr, sizeof attr, "%02X", m.attr);
  return {attr, mode, std::to_string(m.uid), std::to_string(m.gid), std::to_string(m.mtime_sec),
          std::to_string(m.mtime_nsec)};
}

// The attributes are read into a wider type, so a value above FF is seen and refused, and are
// stored last, once all else has passed. On false the other members may already be overwritten.
bool parse_metadata(const std::vector<std::string>& f, size_t at, HostMetadata& out) {
  if (f.size() < at + 6) return false;
  unsigned attr = 0;
  return number(f[at], attr, 16) && attr <= 0xFF && number(f[at + 1], out.mode, 8) && out.mode <= 07777 &&
         number(f[at + 2], out.uid) && number(f[at + 3], out.gid) && number(f[at + 4], out.mtime_sec) &&
         number(f[at + 5], out.mtime_nsec) && out.mtime_nsec >= 0 && out.mtime_nsec < 1000000000 &&
         (out.attr = static_cast<uint8_t>(attr), true);
}

bool parse_journal(std::string_view text, JournalContents& out, std::string& error) {
  out = JournalContents{};
  std::map<std::string, size_t> index;  // DOS path -> out.paths
  size_t line_no = 0, start = 0;
  auto fail = [&](const std::string& why) {
    error = "journal line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  // The index holds positions and not pointers, so it stays right while paths are appended. A
  // returned pointer is meant for use within the current line only.
  auto path_of = [&](const std::string& utf8) -> JournalPath* {
    auto it = index.find(utf8);
    return it == index.end() ? nullptr : &out.paths[it->second];
  };
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // cut off by a killed run
    const std::vector<std::string> f = journal_fields(text.substr(start, end - start));
    start = end + 1;
    ++line_no;
    if (line_no == 1) {
      if (f.size() != 2 || f[0] != JOURNAL_MAGIC || f[1] != "1") return fail("not a dosinst journal");
      continue;
    }
    const std::string& type = f[0];
    if (type == "drive") {
      if (f.size() != 3 || f[1].size() != 1 || f[1][0] < 'A' || f[1][0] > 'Z' || f[2].empty())
        return fail("bad drive line");
      DriveMapping d;
      d.letter = f[1][0];
      d.host_dir = f[2];
      out.drives.push_back(d);
    } else if (type == "first") {
      if (f.size() < 3) return fail("bad first line");
      EntryState s;
      if (!parse_state(f, 2, true, s)) return fail("bad first state");
      if (path_of(f[1]) != nullptr) continue;  // the first one counts
      index[f[1]] = out.paths.size();
      JournalPath p;
      p.dos_path = utf8_to_cp437(f[1]);
      p.first = s;
      out.paths.push_back(p);
    } else if (type == "change") {
      if (f.size() != 4 && f.size() != 6) return fail("bad change line");
      if (f[1] == "run") {
        out.programs.push_back({utf8_to_cp437(f[2]), line_no});
        continue;
      }
      // Fields 2 and 4 are the DOS paths, 3 and 5 their host paths. A four-field line has only the
      // first pair.
      for (size_t at : {size_t{2}, size_t{4}}) {
        if (at >= f.size()) break;
        JournalPath* p = path_of(f[at]);
        if (p == nullptr) return fail("a change of " + f[at] + " without its first state");
        p->last_change = line_no;
        // Forgets the state an earlier completion line gave. It stays unset until the next "done",
        // which marks a change that was announced but perhaps never finished.
        p->left.reset();
      }
    } else if (type == "done") {
      JournalPath* p = f.size() >= 3 ? path_of(f[1]) : nullptr;
      EntryState s;
      if (p == nullptr || !parse_state(f, 2, false, s)) return fail("bad done line");
      p->left = s;
    } else if (type == "ran") {
      // The exit code of a program is not needed in the result, so the line is accepted without
      // checks.
      continue;
    } else {
      return fail("unknown line '" + type + "'");
    }
  }
  // Also reached when the text ends before its first newline, since an incomplete line is not
  // counted.
  if (line_no == 0) {
    error = "the journal is empty";
    return false;
  }
  return true;
}

}  // namespace dosinst
