/*
 * Looks up programs by name, tells DOS programs from others and splits argument strings.
 * find_program goes from the narrowest place to the widest: the name as given, then the
 * directories of the emulated PATH, then the host's PATH, and the first hit wins. The DOS steps go
 * through try_dos_name, which turns a DOS path into a host path and adds extensions; the host step
 * takes the name unchanged and asks for execute permission instead.
 */
#include "dialogs/program_lookup.h"

#include <cctype>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"

namespace dosinst {

namespace {

bool has_directory_part(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

bool has_extension(const std::string& name) {
  const size_t start = name.find_last_of("\\/:");
  const std::string_view base = std::string_view(name).substr(start == std::string::npos ? 0 : start + 1);
  return base.find('.') != std::string_view::npos;
}

bool is_regular_file(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tries the name and, without an extension, the name with .COM and .EXE.
std::optional<std::string> try_dos_name(const Dos& dos, const std::string& dos_path) {
  std::vector<std::string> candidates{dos_path};
  if (!has_extension(dos_path)) {
    candidates.push_back(dos_path + ".COM");
    candidates.push_back(dos_path + ".EXE");
  }
  for (const std::string& c : candidates) {
    std::string host;
    if (dos.host_path(c, host) == doserr::OK && is_regular_file(host)) return host;
  }
  return std::nullopt;
}

// Keeps empty parts, so "a;;b" gives three and an empty text gives one; callers skip the empty
// ones.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> find_program(const Dos& dos, const std::string& name,
                                        const std::string& host_search_path) {
  if (name.empty()) return std::nullopt;
  if (has_directory_part(name)) return try_dos_name(dos, name);
  if (auto here = try_dos_name(dos, name)) return here;
  if (const std::optional<std::string> path = dos.getenv("PATH")) {
    for (std::string dir : split(*path, ';')) {
      if (dir.empty()) continue;
      // "C:" gets no backslash, since "C:\" would mean the root instead of that drive's current
      // directory.
      if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
      if (auto found = try_dos_name(dos, dir + name)) return found;
    }
  }
  return find_on_host_path(name, host_search_path);
}

std::optional<std::string> find_on_host_path(const std::string& name, const std::string& host_search_path) {
  for (const std::string& dir : split(host_search_path, ':')) {
    if (dir.empty()) continue;
    const std::string host = dir + "/" + name;
    if (is_regular_file(host) && access(host.c_str(), X_OK) == 0) return host;
  }
  return std::nullopt;
}

bool is_dos_program(const std::string& host_path) {
  if (host_path.size() >= 4) {
    std::string ext = host_path.substr(host_path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Decided by name alone, because a .COM file has no signature to read; the other DOS programs
    // are known by their first two bytes.
    if (ext == ".COM") return true;
  }
  std::ifstream in(host_path, std::ios::binary);
  char magic[2] = {0, 0};
  // A file that is unreadable or shorter than two bytes counts as no DOS program.
  if (!in.read(magic, 2)) return false;
  return (magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M');
}

// Quotes may open or close inside a word: a "b c"d "" gives three arguments, a, b cd and an empty
// one. An unclosed quote runs to the end of the text.
std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool in_word = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;  // "" is an empty argument
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) args.push_back(current);
      current.clear();
      in_word = false;
    } else {
      current += c;
      in_word = true;
    }
  }
  if (in_word) args.push_back(current);
  return args;
}

}  // namespace dosinst
