// The script checker: one pass over the token array that reads each
// command's arguments exactly as its handler would (which tokens belong to
// it, which kind of expression each one is), collecting labels, label
// references, variables and block nesting on the way. Nothing runs, so a
// finding names what a run would stop on wherever the run would reach it.
#include "interpreter/checker.h"

#include <algorithm>

#include "interpreter/checker_reader.h"

namespace dosinst {

namespace checking {

// The reports come after the whole pass because a jump may name a later label and a variable may
// be set further down. The sort is stable, so findings at one place keep the order in which they
// were added.
std::vector<Finding> Checker::run() {
  look_at_tokens();
  collect_labels();
  while (code() != TOK_END) command();
  report_open_blocks();
  report_labels();
  report_variables();
  std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return std::move(findings_);
}

void Checker::advance() {
  // Stays on the last token instead of running past it, so the current index remains valid however
  // often a reader advances.
  if (i_ + 1 < tokens_.size()) ++i_;
}

// A token's start may lie on blanks or line ends before its text, so this walks on to the first
// visible character. The column adds back the indent kept apart from the line text: indent 4 and
// column 2 give 4 + 2 + 1 = 7. Past the last line the answer is column 1.
Place Checker::place(size_t k) const {
  ScriptPos p = tokens_[k].start;
  const uint16_t count = in_.line_count();
  while (p.line < count) {
    std::string_view line = in_.line_text(p.line);
    while (p.column < line.size() && (line[p.column] == ' ' || line[p.column] == '\t')) ++p.column;
    if (p.column < line.size()) break;
    ++p.line;
    p.column = 0;
  }
  if (p.line >= count) return {in_.file_line(count), 1};
  const auto& source = in_.source_lines();
  const uint16_t indent = p.line < source.size() ? source[p.line].indent : 0;
  return {in_.file_line(p.line), static_cast<uint16_t>(indent + p.column + 1)};
}

std::string Checker::shown() const {
  switch (code()) {
    case TOK_END: return "the end of the script";
    case TOK_STRING: return "'\"" + text() + "\"'";
    default: return "'" + text() + "'";
  }
}

void Checker::add(Place at, bool error, std::string message) {
  findings_.push_back({at.line, at.column, error, std::move(message)});
}

// Records the finding at the current token, then gives up the rest of the command; command()
// catches the throw and finds the place to go on.
void Checker::stop(std::string message) {
  add(here(), true, std::move(message));
  throw Stop{};
}

void Checker::look_at_tokens() {
  for (size_t k = 0; k + 1 < tokens_.size(); ++k) {
    const ScriptToken& t = tokens_[k];
    if (t.code == TOK_STRING) look_at_string(k);
    // Both columns count from the start of the line, so their difference is the length of the
    // name.
    if (t.code == TOK_IDENT && t.end.column - start_column(k) > MAX_STRING) {
      add(place(k), false, "name cut to 127 characters");
    }
  }
}

uint16_t Checker::indent_of(uint16_t line) const {
  const auto& source = in_.source_lines();
  return line < source.size() ? source[line].indent : 0;
}

void Checker::look_at_string(size_t k) {
  const ScriptToken& t = tokens_[k];
  const Place at = place(k);
  const size_t first = start_column(k);  // the opening quote
  std::string_view line = in_.line_text(t.end.line);
  const char quote = first < line.size() ? line[first] : '"';
  const size_t length = t.end.column - first;  // the quotes included
  // The length test keeps a lone quote from counting as its own closing quote.
  const bool closed = length >= 2 && line[t.end.column - 1] == quote;
  if (!closed) add(at, true, "string without its closing quote");
  // "abc" with both quotes has length 5 and 3 characters inside; without the closing quote the
  // length is 4 and only one is taken off.
  const size_t inside = closed ? length - 2 : length - 1;
  if (inside > static_cast<size_t>(MAX_STRING)) {
    add(at, false, "string of " + std::to_string(inside) + " characters cut to 127");
  }
}

// Takes each ':' followed by a name as a label, wherever it stands, comparing names without regard
// to case. A repeated name gets a warning and is not stored, so labels_ holds the first definition
// of each name.
void Checker::collect_labels() {
  for (size_t k = 0; k + 1 < tokens_.size(); ++k) {
    if (tokens_[k].code == TOK_CHAR && tokens_[k].ch == ':' && tokens_[k + 1].code == TOK_IDENT) {
      const std::string& name = tokens_[k + 1].text;
      auto first = std::find_if(labels_.begin(), labels_.end(), [&](const LabelDef& d) { return equal_folded(d.name, name); });
      if (first != labels_.end()) {
        add(place(k), false, "label '" + name + "' is defined twice; the first, in line " + std::to_string(first->at.line) +
                                 ", wins");
      } else {
        labels_.push_back({name, place(k)});
      }
    }
  }
}

void Checker::report_labels() {
  for (const LabelUse& u : uses_) {
    if (!label_exists(u.name)) add(u.at, true, std::string(u.what) + " names label '" + u.name + "', which does not exist");
  }
  for (const LabelDef& d : labels_) {
    const bool named = std::any_of(uses_.begin(), uses_.end(), [&](const LabelUse& u) { return equal_folded(u.name, d.name); });
    // Labels beginning with Err or Log, in either case, are not reported when no jump names them.
    if (named || starts_with_folded(d.name, "Err") || starts_with_folded(d.name, "Log")) continue;
    add(d.at, false, "label '" + d.name + "' is never named by a jump");
  }
}

bool Checker::label_exists(const std::string& name) const {
  return std::any_of(labels_.begin(), labels_.end(), [&](const LabelDef& d) { return equal_folded(d.name, name); });
}

void Checker::set_variable(const std::string& name, Place at) {
  if (name.empty()) return;
  // The key tells a numeric variable from a string one by the trailing '&'. The empty name must be
  // gone by now, since back() needs a character.
  const std::string key = variable_key(name, name.back() != '&');
  if (set_.count(key) != 0) return;
  set_.emplace(key, at);
  // Grows only on the first setting of a key, so its size is the number of distinct variables,
  // each with the place that first set it.
  created_.push_back({name, at});
}

void Checker::read_variable(const std::string& name, bool as_string, Place at) {
  const std::string key = variable_key(name, as_string);
  // Keeps the first read only, so a variable that is never set is reported once.
  if (read_.count(key) == 0) read_.emplace(key, ReadVar{name, at});
}

void Checker::report_variables() {
  // FDD is made by the start-up before the first command.
  const size_t limit = static_cast<size_t>(MAX_VARIABLES) - 1;
  // Settings are not recorded strictly in file order: a mask adds MaskRet& at its own keyword
  // after the variables of its fields. Sorting by place makes the entry at the limit the one that
  // comes too late in the file.
  std::stable_sort(created_.begin(), created_.end(), [](const Created& a, const Created& b) { return a.at < b.at; });
  if (created_.size() > limit) {
    // With a maximum of 50 the limit is 49, so index 49 is the 50th variable the script creates
    // and the 51st with FDD.
    const Created& c = created_[limit];
    add(c.at, true, "more than 50 variables: '" + c.name + "' is the 51st (FDD and the variables commands set count too)");
  }
  for (const auto& [key, r] : read_) {
    // Looks at the script as a whole: a setting anywhere counts, even after the read.
    if (set_.count(key) == 0 && key != variable_key("FDD", true)) {
      add(r.at, false, "variable '" + r.name + "' is read but never set");
    }
  }
}

}  // namespace checking

std::vector<Finding> check_script(const Interpreter& interp, const CheckOptions& options) {
  if (interp.script_tokens().empty()) return {};
  return checking::Checker(interp, options).run();
}

std::string format_finding(const std::string& file, const Finding& f) {
  return file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + (f.error ? "error: " : "warning: ") +
         f.message;
}

}  // namespace dosinst
