/*
 * Checks a mask template and returns a text naming the first problem found, or an empty string if
 * there is none. The template is split at the first "|": class definitions behind it are checked
 * first, because their names join the built-in ones that the picture in front may use. The picture
 * is then scanned and its positions are added up against the field's limit.
 */
#include "screen/template_check.h"

#include <cctype>
#include <vector>

namespace dosinst {

namespace {

constexpr int FIELD_POSITIONS = 83;  // the mask field's display copy
constexpr size_t LOCAL_CLASS_LIMIT = 10;
constexpr std::string_view BUILTIN_NAMES = "NTDULFS";

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The field-local class definitions after the first "|", split at ";"
// that no "^" protects.
std::vector<std::string_view> local_definitions(std::string_view defs) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < defs.size(); ++i) {
    if (defs[i] == '^') {
      ++i;
    } else if (defs[i] == ';') {
      out.push_back(defs.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last piece is kept even when empty, so a template ending in "|" or an unprotected ";" is
  // reported as having an empty definition.
  out.push_back(defs.substr(start));
  return out;
}

std::string definition_problem(std::string_view d) {
  if (d.empty()) return "an empty class definition";
  const size_t eq = d.find('=');
  // Without "=" there is no body to check, and the definition passes.
  if (eq == std::string_view::npos) return {};
  for (size_t i = eq + 1; i < d.size(); ++i) {
    if (d[i] != '^') continue;
    if (i + 1 == d.size()) return std::string("class ") + d[0] + ": '^' at the end";
    const char e = d[i + 1];
    if (is_hex(e) && e != 'u' && e != 'l' && e != 'm' && e != 'x') {
      if (i + 2 >= d.size() || !is_hex(d[i + 2])) return std::string("class ") + d[0] + ": '^" + e + "' is not a two-digit code";
      i += 2;
    } else {
      // Stepping over the escaped character keeps the second "^" of "^^" from starting another
      // escape.
      ++i;
    }
  }
  return {};
}

}  // namespace

std::string template_problem(std::string_view tmpl) {
  const size_t bar = tmpl.find('|');
  const std::string_view picture = tmpl.substr(0, bar);
  std::string names(BUILTIN_NAMES);
  if (bar != std::string_view::npos) {
    std::string local;
    for (std::string_view d : local_definitions(tmpl.substr(bar + 1))) {
      if (std::string p = definition_problem(d); !p.empty()) return p;
      // Empty definitions were turned away above, so d[0] exists; a name defined twice counts
      // once.
      if (local.find(d[0]) == std::string::npos) local.push_back(d[0]);
    }
    if (local.size() > LOCAL_CLASS_LIMIT) return "more than 10 field-local classes";
    names += local;
  }
  long positions = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '^' || c == '/') {
      if (i + 1 == picture.size()) return std::string("'") + c + "' at the end of the picture";
      ++i;
      ++positions;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      long n = 0;
      while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])) != 0) {
        // Digits stop counting once n passes 1000, which prevents overflow: 12345 stays at 1234,
        // still far over the limit.
        if (n <= 1000) n = n * 10 + (picture[i] - '0');
        ++i;
      }
      if (i == picture.size()) return "a count without a class at the end of the picture";
      if (names.find(picture[i]) == std::string::npos) return std::string("'") + picture[i] + "' names no class";
      positions += n;
    } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
      return std::string("'") + c + "' without a count is skipped";
    }
  }
  // "80N3D" makes 83 positions and passes; "80N4D" makes 84 and does not.
  if (positions > FIELD_POSITIONS) return std::to_string(positions) + " positions; a field shows at most 83";
  return {};
}

}  // namespace dosinst
