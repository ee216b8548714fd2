// The script interpreter's state and the services every command handler
// uses: the token stream, the variables, the expressions, labels and the
// return stack. Commands are not known here: the command loop calls them
// through a CommandTable that the layer above fills in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/keywords.h"

namespace dosinst {

struct Run;

struct ScriptPos {
  uint16_t line = 0;
  uint16_t column = 0;
};

// Handlers are entered with their keyword as the current token and return
// with the current token on the first token after their arguments.
using CommandHandler = void (*)(Run& run);
using StringFunction = std::string (*)(Run& run);  // result at most 127 characters
using NumberFunction = int32_t (*)(Run& run);

struct CommandTable {
  std::array<CommandHandler, KEYWORD_COUNT> commands{};
  std::array<StringFunction, KEYWORD_COUNT> string_functions{};
  std::array<NumberFunction, KEYWORD_COUNT> number_functions{};
};

inline constexpr int MAX_STRING = 127;  // characters in a string value or token
inline constexpr int MAX_VARIABLES = 50;
inline constexpr int MAX_NAME = 8;      // characters of a variable name kept
inline constexpr int RETURN_STACK_SIZE = 50;

enum class ReturnKind : uint8_t { while_loop = 0, repeat_loop = 1, gosub = 2 };

class Interpreter {
 public:
  Interpreter(Run& run, const CommandTable& table);

  // --- script text, lines and labels (loaded once at start-up)
  // Takes the script text, indexes its lines (may end the run with
  // "ERROR: Script contains too many lines.").
  void load_script(std::string text);
  void build_label_table();
  bool find_label(const std::string& name, ScriptPos& out) const;
  uint16_t line_count() const;

  // --- token state
  int16_t token() const { return token_; }
  const std::string& text() const { return text_; }
  bool is_char(char c) const { return token_ == TOK_CHAR && text_.size() == 1 && text_[0] == c; }
  ScriptPos position() const { return pos_; }
  ScriptPos previous_position() const { return prev_; }
  void set_position(ScriptPos p) { pos_ = p; }
  void next_token();
  void expect_ident();
  void expect_char(char c);
  bool starts_number() const;
  bool starts_string() const;
  // 1-based line of the current token, as run-time errors show it.
  int current_line() const { return pos_line_of_token() + 1; }

  // --- expressions (each starts at the current token and leaves the
  // current token after what it read)
  std::string string_value();
  std::string string_expression();  // the concatenation, not cut
  int32_t number_value();
  int32_t number_expression();

  // --- variables
  const std::string* get_string_var(const std::string& name) const;
  const int32_t* get_number_var(const std::string& name) const;
  // Reference to a string variable's value, stable for the whole run (mask
  // fields edit it in place); creates the variable when missing.
  std::string& string_var_ref(const std::string& name);
  void set_string_var(const std::string& name, const std::string& value);
  void set_number_var(const std::string& name, int32_t value);

  // --- control flow
  bool gosub_if_label(const std::string& name);
  bool run_label(const std::string& name, int& caller_quit);
  void push_return(ReturnKind kind, ScriptPos pos);
  void run_command_loop();
  void dispatch_command(int& quit);
  int return_depth() const { return static_cast<int>(returns_.size()); }

  // Counts dispatched commands for --max-steps (0 = no limit).
  uint64_t steps = 0;
  uint64_t max_steps = 0;

 private:
  int pos_line_of_token() const;

  Run& run_;
  const CommandTable& table_;
  std::string script_;
  std::vector<uint16_t> lines_;
  struct Label { uint16_t line, hash, column; };
  std::vector<Label> labels_;
  int16_t token_ = TOK_END;
  std::string text_;
  ScriptPos pos_{}, prev_{};
  struct Variable { bool is_string; std::string name; std::string str; int32_t num; };
  std::vector<std::unique_ptr<Variable>> vars_;
  struct ReturnEntry { ReturnKind kind; ScriptPos pos; };
  std::vector<ReturnEntry> returns_;
};

}  // namespace dosinst
