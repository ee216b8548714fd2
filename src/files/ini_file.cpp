#include "files/ini_file.h"

#include <cctype>
#include <string_view>

#include "files/replacement.h"
#include "interpreter/interpreter.h"
#include "platform/dos.h"

namespace dosinst {

namespace {

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string header_text(const std::string& section) { return "[" + section + "]"; }

std::string key_text(const std::string& key, std::optional<int32_t> index) {
  if (!index) return key + "=";
  return key + "(" + std::to_string(*index) + ")=";
}

// Everything after the key text up to a "#" or the line end, trailing
// spaces removed, at most 127 characters.
std::string value_of(std::string_view line, size_t key_length) {
  std::string_view v = line.substr(key_length);
  v = v.substr(0, v.find_first_of("#\n"));
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v.substr(0, MAX_STRING));
}

// Holds the named INI file, opening it (created empty when missing) unless
// it is the one already held.
TextFile* hold(Dos& dos, HeldIniFile& held, const std::string& file) {
  if (held.file && held.name == file) return held.file.get();
  ini_release(held);
  const std::string path = file + ".INI";
  uint16_t handle = 0;
  int rc = dos.open(path, 2, handle);
  if (rc == doserr::FILE_NOT_FOUND) rc = dos.create(path, 0, handle);
  if (rc != doserr::OK) return nullptr;
  held.file = std::make_unique<TextFile>(dos, handle);
  held.name = file;
  return held.file.get();
}

// One search pass; true when the key was found.
struct Search {
  std::string header, key;
  bool in_section = false;
  std::string value;

  bool examine(const std::string& line) {
    if (starts_with_nocase(line, header)) {
      in_section = true;
    } else if (!line.empty() && line[0] == '[') {
      in_section = false;
    } else if (in_section && starts_with_nocase(line, key)) {
      value = value_of(line, key.size());
      return true;
    }
    return false;
  }
};

// Copies the held file into the new one with the key set.
void copy_with_key(TextFile& in, TextFile& out, const std::string& section, const std::string& key,
                   const std::string& value) {
  const std::string header = header_text(section);
  enum { before, inside, done } state = before;
  std::string line;
  bool ended_with_line_end = true;
  while (in.read_whole_line(line)) {
    ended_with_line_end = line.back() == '\n';
    if (state == before) {
      out.write(line);
      if (starts_with_nocase(line, header)) state = inside;
    } else if (state == inside && starts_with_nocase(line, key)) {
      const size_t hash = line.find('#');
      out.write(key + value + (hash == std::string::npos ? std::string("\n") : line.substr(hash)));
      state = done;
    } else if (state == inside && line[0] == '[') {
      out.write(key + value + "\n");
      out.write(line);
      state = done;
    } else {
      out.write(line);
    }
  }
  if (state == inside) {
    // A last line without its line end must not swallow the new key.
    if (!ended_with_line_end) out.write("\n");
    out.write(key + value + "\n");
  } else if (state == before) {
    out.write("\n[" + section + "]\n" + key + value + "\n");
  }
  // What lies behind a Ctrl-Z is not text to the reader, but it stays.
  out.write_raw(in.read_raw_rest());
}

}  // namespace

void ini_release(HeldIniFile& held) {
  if (held.file) held.file->close(false);
  held.file.reset();
  held.name.clear();
  held.section.clear();
}

std::string ini_read(Dos& dos, HeldIniFile& held, const std::string& file, const std::string& section,
                     const std::string& key, std::optional<int32_t> index) {
  TextFile* f = hold(dos, held, file);
  if (!f) return "";
  const uint32_t start = f->tell();
  Search search;
  search.header = header_text(section);
  search.key = key_text(key, index);
  search.in_section = held.section == search.header;
  std::string line;
  bool found = false;
  while (!found && f->read_line(line, INI_LINE)) found = search.examine(line);
  if (!found) {
    f->rewind();
    // Up to and including the line at the start position, which has not
    // been passed yet.
    while (!found && f->tell() <= start && f->read_line(line, INI_LINE)) found = search.examine(line);
  }
  if (!found) return "";
  held.section = search.header;
  return search.value;
}

bool ini_write(Dos& dos, TempNames& names, HeldIniFile& held, const std::string& file, const std::string& section,
               const std::string& key, std::optional<int32_t> index, const std::string& value) {
  TextFile* f = hold(dos, held, file);
  if (!f) return false;
  f->rewind();
  Replacement replacement(dos, names, file + ".INI", TempKind::ini);
  uint16_t handle = 0;
  if (replacement.create(handle) != doserr::OK) {
    ini_release(held);
    return false;
  }
  int rc = doserr::OK;
  {
    TextFile temp(dos, handle);
    copy_with_key(*f, temp, section, key_text(key, index), value.substr(0, MAX_STRING));
    // A read that failed half-way would make the new file a cut copy.
    const int read_error = f->error();
    ini_release(held);
    rc = temp.close();
    if (rc == doserr::OK) rc = read_error;
  }
  return rc == doserr::OK && replacement.commit() == doserr::OK;
}

}  // namespace dosinst
