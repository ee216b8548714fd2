// The script checker: one pass over the token array that reads each
// command's arguments exactly as its handler would (which tokens belong to
// it, which kind of expression each one is), collecting labels, label
// references, variables and block nesting on the way. Nothing runs, so a
// finding names what a run would stop on wherever the run would reach it.
#include "interpreter/checker.h"

#include <algorithm>
#include <map>
#include <optional>

#include "interpreter/interpreter.h"

namespace dosinst {

namespace {

constexpr size_t MSG_OPTIONS = 8;
constexpr size_t MENU_ENTRIES = 20;
constexpr size_t LABEL_CHARS = 20;  // msg and menu labels are looked up by their first 20 characters

// The keywords the command loop dispatches (quit and label lines are its
// own); every other keyword only stands inside a command.
bool is_command(int16_t code) {
  switch (code) {
    case KW_LET: case KW_GOTO: case KW_GOSUB: case KW_RETURN: case KW_IF: case KW_ELSE: case KW_ENDIF:
    case KW_REPEAT: case KW_UNTIL: case KW_WHILE: case KW_ENDWHILE: case KW_LEAVE: case KW_QUIT:
    case KW_CPUDETECT: case KW_VIDEODETECT: case KW_MSG: case KW_ECHOWIN: case KW_ECHO: case KW_ECHOOFF:
    case KW_BACK: case KW_WAITKEY: case KW_BEEP: case KW_MENU: case KW_MASK: case KW_LIST: case KW_GETHD:
    case KW_EXEC: case KW_EXECP: case KW_EXECWIN: case KW_EXECQUIET: case KW_SETHELP: case KW_HOTKEY:
    case KW_CD: case KW_CHDRIVE: case KW_MD: case KW_RD: case KW_PUSHD: case KW_POPD: case KW_DELTREE:
    case KW_COPY: case KW_REN: case KW_DEL: case KW_FILEOPEN: case KW_FILEWRITE: case KW_FILECLOSE:
    case KW_INIWRITE: case KW_INICHANGE: case KW_MODOPEN: case KW_MODCLOSE: case KW_MODGETVAL:
    case KW_MODSETVAL: case KW_MODGETPROG: case KW_MODSETPROG: case KW_MODPATH: case KW_EXTRACT:
      return true;
    default:
      return false;
  }
}

// Argument kinds of the built-in functions: S a string expression, N a
// number expression; iniread takes an optional fourth, numeric one.
std::string_view function_arguments(int16_t code) {
  switch (code) {
    case KW_CURDRIVE: case KW_MEMFREE: return "";
    case KW_SCOPY: return "SNN";
    case KW_SEARCH: case KW_POS: case KW_STRCMP: return "SS";
    case KW_STR: case KW_FILEREAD: case KW_ABS: case KW_SIGN: case KW_FILEEOF: return "N";
    case KW_INIREAD: return "SSS";
    default: return "S";
  }
}

std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) out.push_back(fold_upper(c));
  return out;
}

bool starts_with_folded(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && equal_folded(name.substr(0, prefix.size()), prefix);
}

// The key of a variable as the store finds it: the first 8 characters
// without letter case, and its kind (a name ending in "&" is numeric).
std::string variable_key(std::string_view name, bool is_string) {
  return folded(name.substr(0, MAX_NAME)) + (is_string ? "$" : "#");
}

struct Place {
  uint16_t line = 1, column = 1;
  bool operator<(const Place& o) const { return line != o.line ? line < o.line : column < o.column; }
};

// A command's argument could not be read: the run would stop here.
struct Stop {};

// What a string expression turned out to be when all its operands are
// literals: their joined text.
using Literal = std::optional<std::string>;

class Checker {
 public:
  Checker(const Interpreter& in, const CheckOptions& options)
      : in_(in), options_(options), tokens_(in.script_tokens()) {}

  std::vector<Finding> run() {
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

 private:
  // --- tokens
  int16_t code() const { return tokens_[i_].code; }
  const std::string& text() const { return tokens_[i_].text; }
  bool is_char(char c) const { return code() == TOK_CHAR && tokens_[i_].ch == c; }
  void advance() {
    if (i_ + 1 < tokens_.size()) ++i_;
  }

  // Where token `k` begins in the file: its scan starts after the token
  // before it, so blanks and line ends are skipped first.
  Place place(size_t k) const {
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
  Place here() const { return place(i_); }

  // How the current token reads in a message.
  std::string shown() const {
    switch (code()) {
      case TOK_END: return "the end of the script";
      case TOK_STRING: return "'\"" + text() + "\"'";
      default: return "'" + text() + "'";
    }
  }

  void add(Place at, bool error, std::string message) {
    findings_.push_back({at.line, at.column, error, std::move(message)});
  }
  [[noreturn]] void stop(std::string message) {
    add(here(), true, std::move(message));
    throw Stop{};
  }

  // --- the whole token array: strings without their closing quote, and
  // tokens longer than the 127 characters the scanner keeps
  void look_at_tokens() {
    for (size_t k = 0; k + 1 < tokens_.size(); ++k) {
      const ScriptToken& t = tokens_[k];
      if (t.code == TOK_STRING) look_at_string(k);
      if (t.code == TOK_IDENT && t.end.column - start_column(k) > MAX_STRING) {
        add(place(k), false, "name cut to 127 characters");
      }
    }
  }
  uint16_t indent_of(uint16_t line) const {
    const auto& source = in_.source_lines();
    return line < source.size() ? source[line].indent : 0;
  }
  // Column of token k's first character in its indexed line.
  size_t start_column(size_t k) const { return place(k).column - 1u - indent_of(tokens_[k].end.line); }
  void look_at_string(size_t k) {
    const ScriptToken& t = tokens_[k];
    const Place at = place(k);
    const size_t first = start_column(k);  // the opening quote
    std::string_view line = in_.line_text(t.end.line);
    const char quote = first < line.size() ? line[first] : '"';
    const size_t length = t.end.column - first;  // the quotes included
    const bool closed = length >= 2 && line[t.end.column - 1] == quote;
    if (!closed) add(at, true, "string without its closing quote");
    const size_t inside = closed ? length - 2 : length - 1;
    if (inside > static_cast<size_t>(MAX_STRING)) {
      add(at, false, "string of " + std::to_string(inside) + " characters cut to 127");
    }
  }

  // --- labels: a ":" token directly followed by an identifier, anywhere
  void collect_labels() {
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
  void use_label(const std::string& name, Place at, const char* what) { uses_.push_back({name, at, what}); }
  void report_labels() {
    for (const LabelUse& u : uses_) {
      if (!label_exists(u.name)) add(u.at, true, std::string(u.what) + " names label '" + u.name + "', which does not exist");
    }
    for (const LabelDef& d : labels_) {
      const bool named = std::any_of(uses_.begin(), uses_.end(), [&](const LabelUse& u) { return equal_folded(u.name, d.name); });
      if (named || starts_with_folded(d.name, "Err") || starts_with_folded(d.name, "Log")) continue;
      add(d.at, false, "label '" + d.name + "' is never named by a jump");
    }
  }
  bool label_exists(const std::string& name) const {
    return std::any_of(labels_.begin(), labels_.end(), [&](const LabelDef& d) { return equal_folded(d.name, name); });
  }

  // --- variables
  void set_variable(const std::string& name, Place at) {
    if (name.empty()) return;
    const std::string key = variable_key(name, name.back() != '&');
    if (set_.count(key) != 0) return;
    set_.emplace(key, at);
    created_.push_back({name, at});
  }
  void read_variable(const std::string& name, bool as_string, Place at) {
    const std::string key = variable_key(name, as_string);
    if (read_.count(key) == 0) read_.emplace(key, ReadVar{name, at});
  }
  void report_variables() {
    // FDD is made by the start-up before the first command.
    const size_t limit = static_cast<size_t>(MAX_VARIABLES) - 1;
    std::stable_sort(created_.begin(), created_.end(), [](const Created& a, const Created& b) { return a.at < b.at; });
    if (created_.size() > limit) {
      const Created& c = created_[limit];
      add(c.at, true, "more than 50 variables: '" + c.name + "' is the 51st (FDD and the variables commands set count too)");
    }
    for (const auto& [key, r] : read_) {
      if (set_.count(key) == 0 && key != variable_key("FDD", true)) {
        add(r.at, false, "variable '" + r.name + "' is read but never set");
      }
    }
  }

  // --- expressions, as the expression services read them
  bool starts_number() const {
    switch (code()) {
      case TOK_NUMBER: return true;
      case TOK_IDENT: return !text().empty() && text().back() == '&';
      case TOK_CHAR: return is_char('!') || is_char('-') || is_char('(');
      default: return is_number_function(code());
    }
  }
  bool starts_string() const {
    switch (code()) {
      case TOK_STRING: return true;
      case TOK_IDENT: return text().empty() || text().back() != '&';
      default: return is_string_function(code());
    }
  }
  void expect_char(char c) {
    if (!is_char(c)) stop(std::string("'") + c + "' expected, found " + shown());
    advance();
  }
  void function_call() {
    const int16_t f = code();
    // The functions that fail through an error label hand it their argument.
    if (f == KW_CURDIR || f == KW_DISKFREE || f == KW_DISKTOTAL || f == KW_DISKUSED) set_variable("_p1", here());
    advance();
    expect_char('(');
    const std::string_view kinds = function_arguments(f);
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (k > 0) expect_char(',');
      if (kinds[k] == 'S') string_expression(); else number_expression();
    }
    if (f == KW_INIREAD && is_char(',')) {
      advance();
      number_expression();
    }
    expect_char(')');
  }
  // One string operand; the literal's text when it is one.
  Literal string_value() {
    if (code() == TOK_STRING) {
      std::string t = text();
      advance();
      return t;
    }
    if (code() == TOK_IDENT) {
      read_variable(text(), true, here());
      advance();
      return std::nullopt;
    }
    if (is_string_function(code())) {
      function_call();
      return std::nullopt;
    }
    stop("string expression expected, found " + shown());
  }
  Literal string_expression() {
    Literal joined = string_value();
    while (is_char('+')) {
      advance();
      Literal next = string_value();
      if (joined && next) *joined += *next; else joined.reset();
    }
    return joined;
  }
  // A string argument that the command uses up to its first 127
  // characters.
  Literal string_argument() {
    const Place at = here();
    Literal l = string_expression();
    if (l && l->size() > static_cast<size_t>(MAX_STRING)) {
      add(at, false, "text of " + std::to_string(l->size()) + " characters cut to 127");
    }
    return l;
  }
  void number_value() {
    if (code() == TOK_NUMBER) return advance();
    if (is_char('!') || is_char('-')) {
      advance();
      return number_value();
    }
    if (is_char('(')) {
      advance();
      number_expression();
      return expect_char(')');
    }
    if (code() == TOK_IDENT && !text().empty() && text().back() == '&') {
      read_variable(text(), false, here());
      return advance();
    }
    if (is_number_function(code())) return function_call();
    stop("number expression expected, found " + shown());
  }
  void term() {
    number_value();
    while (is_char('*') || is_char('/') || is_char('%')) {
      advance();
      number_value();
    }
  }
  void additive() {
    term();
    while (is_char('+') || is_char('-')) {
      advance();
      term();
    }
  }
  void number_expression() {
    additive();
    while (is_char('<') || is_char('>') || is_char('=') || is_char('&') || is_char('|')) {
      const bool two = is_char('<') || is_char('>');
      const bool less = is_char('<');
      advance();
      if (two && (is_char('=') || (less && is_char('>')))) advance();
      additive();
    }
  }

  // --- commands
  void command() {
    const size_t start = i_;
    try {
      dispatch();
    } catch (const Stop&) {
      // Go on at the next command keyword, as a reader would.
      if (i_ == start) advance();
      while (code() != TOK_END && !is_command(code()) && !is_char(':')) advance();
    }
  }

  void dispatch() {
    const int16_t c = code();
    const Place at = here();
    if (c == TOK_END) return;
    if (is_char(':')) {
      advance();
      if (code() != TOK_IDENT) stop("label name expected after ':', found " + shown());
      return advance();
    }
    if (c == TOK_IDENT) stop("unknown command '" + text() + "'");
    if (c >= TOK_KEYWORD && !is_command(c)) stop("'" + text() + "' is not a command");
    if (c < TOK_KEYWORD) stop("command expected, found " + shown());
    advance();
    switch (c) {
      case KW_LET: return let_command();
      case KW_GOTO: case KW_GOSUB: {
        const Place target = here();
        if (Literal l = string_expression()) use_label(*l, target, c == KW_GOTO ? "goto" : "gosub");
        return;
      }
      case KW_IF:
        number_expression();
        if (code() != KW_THEN) stop("'then' expected, found " + shown());
        advance();
        return blocks_[0].push_back(at);
      case KW_ELSE:
        if (blocks_[0].empty()) add(at, true, "'else' without 'if'");
        return;
      case KW_ENDIF: return close_block(0, at, "'endif' without 'if'");
      case KW_WHILE:
        blocks_[1].push_back(at);
        return number_expression();
      case KW_ENDWHILE: return close_block(1, at, "'endwhile' without 'while'");
      case KW_REPEAT: return blocks_[2].push_back(at);
      case KW_UNTIL:
        close_block(2, at, "'until' without 'repeat'");
        return number_expression();
      case KW_MSG: return msg_command(at);
      case KW_MENU: return menu_command(at);
      case KW_MASK: return mask_command(at);
      case KW_BACK: string_argument(); string_argument(); string_argument(); return;
      case KW_ECHOWIN: number_expression(); number_expression(); number_expression(); number_expression(); return;
      case KW_ECHO: string_argument(); return;
      case KW_BEEP:
        while (starts_number()) {
          number_expression();
          number_expression();
        }
        return;
      case KW_LIST:
        set_variable("_p1", at);
        string_argument();
        if (starts_number()) {
          number_expression();
          number_expression();
        }
        return;
      case KW_GETHD: return set_variable("HD", at);
      case KW_EXECWIN: number_expression(); number_expression(); number_expression(); number_expression(); [[fallthrough]];
      case KW_EXEC: case KW_EXECP: case KW_EXECQUIET:
        set_variable("retcode&", at);
        string_argument();
        if (starts_string()) string_argument();
        return;
      case KW_SETHELP:
        if (starts_string()) {
          const Place target = here();
          Literal l = string_argument();
          if (l && !l->empty()) use_label(*l, target, "sethelp");
        }
        return;
      case KW_HOTKEY: {
        number_expression();
        number_expression();
        const Place target = here();
        Literal l = string_argument();
        if (l && !l->empty()) use_label(*l, target, "hotkey");
        return;
      }
      case KW_CD: case KW_CHDRIVE: case KW_MD: case KW_RD:
        set_variable("_p1", at);
        string_argument();
        return;
      case KW_DELTREE: case KW_MODOPEN: case KW_MODPATH: string_argument(); return;
      case KW_COPY: case KW_REN: case KW_DEL: return file_group_command(c, at);
      case KW_FILEOPEN: set_variable("_p1", at); number_expression(); string_argument(); return;
      case KW_FILEWRITE: number_expression(); string_argument(); return;
      case KW_FILECLOSE: return number_expression();
      case KW_INIWRITE: case KW_INICHANGE:
        string_argument(); string_argument(); string_argument();
        if (starts_number()) number_expression();
        string_argument();
        return;
      case KW_EXTRACT: {
        set_variable("_p1", at);
        int names = 0;
        for (; starts_string(); ++names) string_argument();
        if (names < 2) add(at, true, "extract needs an archive and a target directory");
        return;
      }
      case KW_CPUDETECT: return set_variable("cpu", at);
      case KW_VIDEODETECT: return set_variable("video", at);
      case KW_MODGETVAL: string_argument(); return set_named(string_argument(), at);
      case KW_MODGETPROG: string_argument(); set_named(string_argument(), at); return set_named(string_argument(), at);
      case KW_MODSETVAL: case KW_MODSETPROG:
        if (code() == KW_TOP || code() == KW_BOTTOM) advance();
        string_argument(); string_argument();
        if (c == KW_MODSETPROG) string_argument();
        return;
      default:  // return, leave, quit, pushd, popd, echooff, waitkey, modclose: no arguments
        return;
    }
  }

  void let_command() {
    if (code() != TOK_IDENT) stop("variable name expected after 'let', found " + shown());
    const std::string name = text();
    const Place at = here();
    advance();
    expect_char('=');
    const bool numeric = name.back() == '&';
    if (numeric && code() == TOK_STRING) stop("string literal stored in the numeric variable '" + name + "'");
    if (!numeric && code() == TOK_NUMBER) stop("number literal stored in the string variable '" + name + "' (use str())");
    set_variable(name, at);
    if (numeric) return number_expression();
    const Place value = here();
    Literal l = string_expression();
    if (l && l->size() > static_cast<size_t>(MAX_STRING)) {
      add(value, true, "value of " + std::to_string(l->size()) + " characters for '" + name + "', which holds 127");
    }
  }

  void set_named(const Literal& name, Place at) {
    if (name && !name->empty()) set_variable(*name, at);
  }

  void close_block(int kind, Place at, const char* unmatched) {
    if (blocks_[kind].empty()) return add(at, true, unmatched);
    blocks_[kind].pop_back();
  }
  void report_open_blocks() {
    static const char* const OPEN[] = {"'if' without 'endif'", "'while' without 'endwhile'", "'repeat' without 'until'"};
    for (int kind = 0; kind < 3; ++kind) {
      for (const Place& p : blocks_[kind]) add(p, true, OPEN[kind]);
    }
  }

  void msg_command(Place at) {
    string_argument();
    while (starts_string()) string_expression();
    size_t options = 0;
    if (code() == KW_MSGOPT) {
      for (advance(); starts_string(); advance()) {
        string_expression();
        string_argument();
        if (code() != TOK_IDENT) stop("label name expected in 'msgopt', found " + shown());
        use_label(text().substr(0, LABEL_CHARS), here(), "msgopt");
        ++options;
      }
    }
    if (options > MSG_OPTIONS) add(at, true, "msg with " + std::to_string(options) + " options; at most 8");
    if (code() != KW_ENDMSG) stop("'endmsg' expected, found " + shown());
    advance();
  }

  void menu_command(Place at) {
    string_argument();
    size_t entries = 0;
    for (; starts_string(); advance(), ++entries) {
      string_expression();
      string_expression();
      if (code() == KW_RETURN) continue;
      if (code() != TOK_IDENT) stop("label name or 'return' expected in the menu, found " + shown());
      use_label(text().substr(0, LABEL_CHARS), here(), "menu entry");
    }
    if (entries > MENU_ENTRIES) add(at, true, "menu with " + std::to_string(entries) + " entries; at most 20");
    if (code() != KW_ENDMENU) stop("'endmenu' expected, found " + shown());
    advance();
  }

  void mask_command(Place at) {
    string_argument();
    if (code() == KW_POS) {
      advance();
      number_expression();
      number_expression();
    }
    number_expression();
    number_expression();
    bool has_exit = false;
    while (code() != KW_ENDMASK) mask_item(has_exit);
    advance();
    if (!has_exit) add(at, true, "mask without a button that ends it");
    set_variable("MaskRet&", at);
  }

  void mask_item(bool& has_exit) {
    const int16_t item = code();
    const Place at = here();
    if (item != KW_TEXT && item != KW_FIELD && item != KW_BUTTON && item != KW_CHECK && item != KW_SELECT) {
      stop("'endmask' expected, found " + shown());
    }
    advance();
    number_expression();
    number_expression();
    switch (item) {
      case KW_TEXT: string_argument(); return;
      case KW_FIELD: {
        set_named(string_argument(), at);
        number_expression();
        if (!starts_string()) return;
        const Place where = here();
        Literal t = string_argument();
        if (t && options_.template_problem) {
          const std::string problem = options_.template_problem(*t);
          if (!problem.empty()) add(where, false, "field template '" + *t + "': " + problem);
        }
        return;
      }
      case KW_BUTTON: {
        string_argument();
        if (!starts_number()) {
          has_exit = true;  // the result is 1
          return;
        }
        const bool zero = code() == TOK_NUMBER && tokens_[i_].number == 0 && tokens_[i_ + 1].code != TOK_CHAR;
        number_expression();
        if (!zero) has_exit = true;
        return;
      }
      case KW_CHECK: string_argument(); set_named(string_argument(), at); return;
      default:  // select
        string_argument();
        set_named(string_argument(), at);
        while (starts_string()) string_argument();
        return;
    }
  }

  void file_group_command(int16_t c, Place at) {
    set_variable("_p1", at);
    if (c != KW_DEL) set_variable("_p2", at);
    if (c == KW_COPY && starts_number()) number_expression();
    int names = 0;
    for (; starts_string(); ++names) string_argument();
    if (c != KW_DEL && names < 2) add(at, true, std::string(c == KW_COPY ? "copy" : "ren") + " needs a source and a target");
  }

  struct LabelDef {
    std::string name;
    Place at;
  };
  struct LabelUse {
    std::string name;
    Place at;
    const char* what;
  };
  struct ReadVar {
    std::string name;
    Place at;
  };
  struct Created {
    std::string name;
    Place at;
  };

  const Interpreter& in_;
  const CheckOptions& options_;
  const std::vector<ScriptToken>& tokens_;
  size_t i_ = 0;
  std::vector<Finding> findings_;
  std::vector<LabelDef> labels_;
  std::vector<LabelUse> uses_;
  std::map<std::string, Place> set_;
  std::map<std::string, ReadVar> read_;
  std::vector<Created> created_;
  std::vector<Place> blocks_[3];  // open if, while and repeat blocks
};

}  // namespace

std::vector<Finding> check_script(const Interpreter& interp, const CheckOptions& options) {
  if (interp.script_tokens().empty()) return {};
  return Checker(interp, options).run();
}

std::string format_finding(const std::string& file, const Finding& f) {
  return file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + (f.error ? "error: " : "warning: ") +
         f.message;
}

}  // namespace dosinst
