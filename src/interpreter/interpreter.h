// The script interpreter's state and the services every command handler
// uses: the token stream, the variables, the expressions, labels and the
// return stack. Commands are not known here: the command loop calls them
// through a CommandTable that the layer above fills in.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/command_trace.h"
#include "interpreter/keywords.h"
#include "startup/script_lines.h"

namespace dosinst {

struct Run;

struct ScriptPos {
  uint16_t line = 0;
  uint16_t column = 0;
  bool operator==(const ScriptPos&) const = default;
};

// One token of the pre-scanned script: its code (a kind or a keyword), its
// text, where its scan starts (the end of the token before it: blanks and
// line ends are skipped by the scan) and ends, and what the interpreter
// learns about it once (a number's value, an identifier's variable slot).
struct ScriptToken {
  int16_t code = TOK_END;
  char ch = 0;            // the character of a TOK_CHAR token, else 0
  bool numeric_name = false;  // an identifier ending in '&' (a number variable)
  ScriptPos start{};
  ScriptPos end{};
  int32_t number = 0;     // value of a TOK_NUMBER token
  // Slots of the variables an identifier names, once found: a name can be
  // read as a string and as a number variable, which are different.
  int16_t string_slot = -1;
  int16_t number_slot = -1;
  std::string text;       // at most 127 characters
};

// Handlers are entered with their keyword as the current token and return
// with the current token on the first token after their arguments.
using CommandHandler = void (*)(Run& run);
using StringFunction = std::string (*)(Run& run);  // result at most 127 characters
using NumberFunction = int32_t (*)(Run& run);
// A start-up or termination step of a subsystem that the start-up logic
// runs at its fixed place in the order (null: that subsystem has none yet).
using RunHook = void (*)(Run& run);

struct CommandTable {
  std::array<CommandHandler, KEYWORD_COUNT> commands{};
  std::array<StringFunction, KEYWORD_COUNT> string_functions{};
  std::array<NumberFunction, KEYWORD_COUNT> number_functions{};

  // Initialisation step 1: reserve the start-up file editor's buffer.
  RunHook reserve_edit_buffer = nullptr;
  // Initialisation step 6: define the built-in character classes.
  RunHook init_classes = nullptr;
  // Termination step 2: close the held INI file.
  RunHook close_ini = nullptr;
  // Termination step 3: close the script's numbered files.
  RunHook close_numbered_files = nullptr;
};

inline constexpr int MAX_STRING = 127;  // characters in a string value or token
inline constexpr int MAX_VARIABLES = 50;
inline constexpr int MAX_NAME = 8;      // characters of a variable name kept
inline constexpr int RETURN_STACK_SIZE = 50;

enum class ReturnKind : uint8_t { while_loop = 0, repeat_loop = 1, gosub = 2 };

struct ReturnEntry {
  ReturnKind kind;
  ScriptPos pos;
};

class Interpreter {
 public:
  Interpreter(Run& run, const CommandTable& table);
  // The current token's text may point into the object itself.
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // --- script text, lines and labels (loaded once at start-up)
  // Takes the script text, indexes its lines (may end the run with
  // "ERROR: Script contains too many lines.").
  void load_script(std::string text);
  void build_label_table();
  bool find_label(const std::string& name, ScriptPos& out);
  uint16_t line_count() const;
  size_t label_count() const { return labels_.size(); }
  // The indexed text of a line (without its terminating zero).
  std::string_view line_text(uint16_t line) const;
  // Where each numbered line stands in the file (its own line and indent).
  const std::vector<SourceLine>& source_lines() const { return source_lines_; }
  // The file's own 1-based line of a numbered (0-based) line.
  uint16_t file_line(uint16_t line) const { return file_line_of(source_lines_, line); }

  // --- token state
  int16_t token() const { return token_; }
  const std::string& text() const { return *text_; }
  bool is_char(char c) const { return token_ == TOK_CHAR && char_ == c; }
  ScriptPos position() const { return pos_; }
  ScriptPos previous_position() const { return prev_; }
  void set_position(ScriptPos p) {
    pos_ = p;
    current_ = nullptr;
  }
  // Reads one token from `pos` (advancing it); `text` gets its text, at
  // most 127 characters. Traces when the DEBUG flag is set.
  int16_t scan_token(ScriptPos& pos, std::string& text);
  // Moves to the next token: from the pre-scanned token array, or through
  // scan_token while the DEBUG trace is on (or at a position that starts
  // no token of the array).
  void next_token() {
    // The common case inline: the token after one from the array is the
    // next in the array (the end of the script stays where it is).
    if (!*debug_trace_ && current_ != nullptr && current_->code != TOK_END) {
      prev_ = pos_;
      take_token(current_ + 1);
      return;
    }
    next_token_slow();
  }
  // The pre-scanned tokens of the loaded script, in order; the last is the
  // end of the script.
  const std::vector<ScriptToken>& script_tokens() const { return tokens_; }
  void expect_ident();
  void expect_char(char c) {
    if (!is_char(c)) char_expected(c);
    next_token();
  }
  bool starts_number() const;
  bool starts_string() const;
  // 1-based line of the current token, as run-time errors show it.
  int current_line() const { return pos_line_of_token() + 1; }
  // Numbered line of the command being executed: of its keyword, or of the
  // token the command loop met where a command should be.
  uint16_t command_line() const { return command_line_; }

  // --- expressions (each starts at the current token and leaves the
  // current token after what it read)
  std::string string_value();
  std::string string_expression();  // the concatenation, not cut
  // The expression cut to its first 127 characters, as names, paths and
  // texts use it.
  std::string string_argument();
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
  size_t variable_count() const { return vars_.size(); }

  // The variable an identifier token names, kept while an assignment reads
  // the tokens after it. A token of the array remembers the variable's
  // slot once the variable exists; a token of the slow scanner keeps its
  // name instead.
  struct VariableName {
    int32_t token = -1;
    std::string name;
  };
  VariableName variable_name() const {
    if (current_ != nullptr) return {static_cast<int32_t>(current_ - tokens_.data()), {}};
    return {-1, *text_};
  }
  void assign_number(const VariableName& v, int32_t value);
  void assign_string(const VariableName& v, const std::string& value);

  // --- control flow
  bool gosub_if_label(const std::string& name);
  bool run_label(const std::string& name, int& caller_quit);
  void push_return(ReturnKind kind, ScriptPos pos);
  // The top entry, or null when the stack is empty.
  const ReturnEntry* top_return() const { return returns_.empty() ? nullptr : &returns_.back(); }
  void pop_return() { returns_.pop_back(); }
  // Sets the current position and reads the token there.
  void jump_to(ScriptPos p) {
    set_position(p);
    next_token();
  }
  void run_command_loop();
  void dispatch_command(int& quit);
  int return_depth() const { return static_cast<int>(returns_.size()); }

  // Counts dispatched commands for --max-steps (0 = no limit).
  uint64_t steps = 0;
  uint64_t max_steps = 0;
  // The command trace of --trace; null (the default): no trace, and the
  // hooks below cost one test each.
  CommandTrace* command_trace = nullptr;
  void trace_note(const std::string& text) {
    if (command_trace != nullptr) command_trace->note(text);
  }

  // A terminating signal noted during the run (see startup/run_signals.h);
  // null: none is watched. A noted one ends the run before the next command.
  const volatile std::sig_atomic_t* stop_signal = nullptr;

 private:
  struct Variable {
    bool is_string;
    std::string name;
    std::string str;
    int32_t num;
  };
  struct Label {
    uint16_t line, hash, column;
  };

  int pos_line_of_token() const { return pos_.line; }
  bool tracing() const;
  void trace(char c) const;
  void trace_text(const char* s) const;
  int16_t keyword_code(std::string_view word) const;
  int16_t scan(ScriptPos& pos, std::string& text, bool traced) const;
  void next_token_slow();
  void char_expected(char c);
  void prescan();
  ScriptToken* token_at(ScriptPos p);
  void take_token(ScriptToken* t) {
    current_ = t;
    token_ = t->code;
    char_ = t->ch;
    text_ = &t->text;
    pos_ = t->end;
  }
  int slot_of(const VariableName& v, bool is_string);
  int find_variable(std::string_view name, bool is_string) const;
  int create_variable(std::string_view name, bool is_string);
  static std::string variable_key(std::string_view name, bool is_string);
  int32_t number_variable_of_token();
  // A number or a number variable that exists, straight from the token
  // array: the operands of nearly every expression, without the general
  // path. False (nothing read) for every other token.
  bool quick_operand(int32_t& v) {
    const ScriptToken* t = current_;
    if (t == nullptr) return false;
    if (t->code == TOK_NUMBER) {
      v = t->number;
    } else if (t->numeric_name && t->number_slot >= 0) {
      v = vars_[static_cast<size_t>(t->number_slot)]->num;
    } else {
      return false;
    }
    next_token();
    return true;
  }
  const std::string* string_variable_of_token();
  [[gnu::always_inline]] inline int32_t term();
  [[gnu::always_inline]] inline int32_t additive();
  void execute_command(int& quit);
  void dispatch_traced(int& quit);
  std::string traced_string_expression();
  int32_t traced_number_expression();

  Run& run_;
  const CommandTable& table_;
  std::string script_;
  std::vector<uint16_t> lines_;
  std::vector<SourceLine> source_lines_;
  uint16_t command_line_ = 0;
  std::vector<Label> labels_;
  std::vector<ScriptToken> tokens_;
  // Index in tokens_ of the token whose scan starts at each offset of the
  // script text; -1 at offsets where none starts.
  std::vector<int32_t> token_at_;
  ScriptToken* current_ = nullptr;  // the current token in tokens_; null: scanned
  const bool* debug_trace_;         // the run's DEBUG flag: tokens then come from the scanner
  int16_t token_ = TOK_END;
  char char_ = 0;         // the character of a TOK_CHAR token, else 0
  std::string scanned_;   // text of a token read by scan_token
  const std::string* text_ = &scanned_;
  ScriptPos pos_{}, prev_{};
  std::vector<std::unique_ptr<Variable>> vars_;
  std::unordered_map<std::string, int> var_index_;
  std::vector<ReturnEntry> returns_;
};

}  // namespace dosinst
