// The reader behind the script checker (checker.h), shared by its units:
// checker.cpp walks the script and reports labels and variables,
// checker_expressions.cpp reads expressions and checker_commands.cpp each
// command's arguments, as the interpreter's handlers read them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/checker.h"
#include "interpreter/interpreter.h"

namespace dosinst::checking {

constexpr size_t MSG_OPTIONS = 8;
constexpr size_t MENU_ENTRIES = 20;
constexpr size_t LABEL_CHARS = 20;  // msg and menu labels are looked up by their first 20 characters

// The keywords the command loop dispatches (quit and label lines are its
// own); every other keyword only stands inside a command.
inline bool is_command(int16_t code) {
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
inline std::string_view function_arguments(int16_t code) {
  switch (code) {
    case KW_CURDRIVE: case KW_MEMFREE: return "";
    case KW_SCOPY: return "SNN";
    case KW_SEARCH: case KW_POS: case KW_STRCMP: return "SS";
    case KW_STR: case KW_FILEREAD: case KW_ABS: case KW_SIGN: case KW_FILEEOF: return "N";
    case KW_INIREAD: return "SSS";
    default: return "S";
  }
}

inline std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) out.push_back(fold_upper(c));
  return out;
}

inline bool starts_with_folded(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && equal_folded(name.substr(0, prefix.size()), prefix);
}

// The key of a variable as the store finds it: the first 8 characters
// without letter case, and its kind (a name ending in "&" is numeric).
inline std::string variable_key(std::string_view name, bool is_string) {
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

  std::vector<Finding> run();

 private:
  // --- tokens
  int16_t code() const { return tokens_[i_].code; }
  const std::string& text() const { return tokens_[i_].text; }
  bool is_char(char c) const { return code() == TOK_CHAR && tokens_[i_].ch == c; }
  void advance();

  // Where token `k` begins in the file: its scan starts after the token
  // before it, so blanks and line ends are skipped first.
  Place place(size_t k) const;
  Place here() const { return place(i_); }

  // How the current token reads in a message.
  std::string shown() const;

  void add(Place at, bool error, std::string message);
  [[noreturn]] void stop(std::string message);

  // --- the whole token array: strings without their closing quote, and
  // tokens longer than the 127 characters the scanner keeps
  void look_at_tokens();
  uint16_t indent_of(uint16_t line) const;
  // Column of token k's first character in its indexed line.
  size_t start_column(size_t k) const { return place(k).column - 1u - indent_of(tokens_[k].end.line); }
  void look_at_string(size_t k);

  // --- labels: a ":" token directly followed by an identifier, anywhere
  void collect_labels();
  void use_label(const std::string& name, Place at, const char* what) { uses_.push_back({name, at, what}); }
  void report_labels();
  bool label_exists(const std::string& name) const;

  // --- variables
  void set_variable(const std::string& name, Place at);
  void read_variable(const std::string& name, bool as_string, Place at);
  void report_variables();

  // --- expressions, as the expression services read them
  bool starts_number() const;
  bool starts_string() const;
  void expect_char(char c);
  void function_call();
  // One string operand; the literal's text when it is one.
  Literal string_value();
  Literal string_expression();
  // A string argument that the command uses up to its first 127
  // characters.
  Literal string_argument();
  void number_value();
  void term();
  void additive();
  void number_expression();

  // --- commands
  void command();
  void dispatch();
  void let_command();
  void set_named(const Literal& name, Place at);
  void close_block(int kind, Place at, const char* unmatched);
  void report_open_blocks();
  void msg_command(Place at);
  void menu_command(Place at);
  void mask_command(Place at);
  void mask_item(bool& has_exit);
  void file_group_command(int16_t c, Place at);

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

}  // namespace dosinst::checking
