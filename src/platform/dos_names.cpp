/*
 * Translates file names between what a program types, what the host folder holds and what a
 * directory search compares. A typed name is cut to fit 8.3, whereas a host name that does not fit
 * is rejected, so a long host name is hidden rather than shortened. The character checks work on
 * code page 437 bytes, so UTF-8 is decoded before them on the way in and encoded again on the way
 * out. The functions keep no state, and a name that cannot be converted comes back as an empty
 * optional.
 */
#include "platform/dos_names.h"

#include <cstring>

#include "platform/cp437.h"

namespace dosinst::dosname {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Bytes from 0x80 up pass, so accented letters are allowed; the blank falls with the control
// characters.
bool valid_char(unsigned char c) {
  if (c < 0x21 || c == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool has_wildcards(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

namespace {

bool part_ok(std::string_view part, bool wildcards) {
  for (char c : part) {
    unsigned char u = static_cast<unsigned char>(c);
    if (valid_char(u)) continue;
    if (wildcards && (c == '?' || c == '*')) continue;
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> to_83(std::string_view name, bool wildcards) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  // Checked before the cut, so a bad character beyond the eighth position still refuses the name.
  if (!part_ok(base, wildcards) || !part_ok(ext, wildcards)) return std::nullopt;
  // For example, "longfilename.text" becomes "LONGFILE.TEX".
  std::string out = upper(base.substr(0, 8));
  if (!ext.empty()) out += "." + upper(ext.substr(0, 3));
  return out;
}

namespace {

// The code page 437 bytes of a UTF-8 host name, or none.
std::optional<std::string> cp437_of_host_name(std::string_view host_name) {
  std::string out;
  out.reserve(host_name.size());
  for (size_t i = 0; i < host_name.size();) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t length = 1;
    std::optional<char32_t> ch = decode_utf8_char(host_name.substr(i), length);
    if (!ch) return std::nullopt;
    std::optional<uint8_t> byte = cp437_of_glyph(*ch);
    // A byte below 0x80 would be written back by host_name_of as plain ASCII, which is not this
    // host name, so the entry could not be found again.
    if (!byte || *byte < 0x80) return std::nullopt;
    out += static_cast<char>(*byte);
    i += length;
  }
  return out;
}

std::optional<std::string> visible_cp437_name(std::string_view host_name) {
  // to_83 drops a trailing dot, so a program could not name such an entry.
  if (host_name.empty() || host_name.back() == '.') return std::nullopt;
  size_t dot = host_name.find('.');
  std::string_view base = host_name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  // Sizes count code page bytes, so an accented letter takes one place however long its UTF-8 form
  // is.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return std::nullopt;
  if (!part_ok(base, false) || !part_ok(ext, false)) return std::nullopt;
  return upper(host_name);
}

}  // namespace

std::optional<std::string> visible_name(std::string_view host_name) {
  bool ascii = true;
  for (char c : host_name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return visible_cp437_name(host_name);
  std::optional<std::string> bytes = cp437_of_host_name(host_name);
  if (!bytes) return std::nullopt;
  return visible_cp437_name(*bytes);
}

std::optional<std::string> host_name_of(std::string_view name83) {
  std::string out;
  out.reserve(name83.size() + 8);
  for (char c : name83) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
      continue;
    }
    char32_t glyph = cp437_glyph(u);
    // Only a character that maps back to the same byte makes a name that
    // is found again.
    if (cp437_of_glyph(glyph) != u) return std::nullopt;
    append_utf8(out, glyph);
  }
  return out;
}

std::string fcb_form(std::string_view name83) {
  std::string out(11, ' ');
  // In "." and ".." the dots are the name itself; splitting there would leave the base empty.
  size_t dot = name83 == "." || name83 == ".." ? std::string_view::npos : name83.find('.');
  std::string_view base = name83.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name83.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      // What follows the star in the same part is ignored: "A*B.C" gives "A", seven "?", "C" and
      // two blanks.
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

// Compares byte by byte without folding case, so both sides must already be upper case. "A?.TXT"
// matches "A.TXT", because the "?" meets a padding blank.
bool matches(std::string_view pattern83, std::string_view name83) {
  std::string p = fcb_form(pattern83);
  std::string n = fcb_form(name83);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace dosinst::dosname
