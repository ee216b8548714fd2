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

#include "interpreter/keywords.h"
#include "startup/script_lines.h"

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
  const std::string& text() const { return text_; }
  bool is_char(char c) const { return token_ == TOK_CHAR && text_.size() == 1 && text_[0] == c; }
  ScriptPos position() const { return pos_; }
  ScriptPos previous_position() const { return prev_; }
  void set_position(ScriptPos p) { pos_ = p; }
  // Reads one token from `pos` (advancing it); `text` gets its text, at
  // most 127 characters. Traces when the DEBUG flag is set.
  int16_t scan_token(ScriptPos& pos, std::string& text);
  void next_token();
  void expect_ident();
  void expect_char(char c);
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

  // --- control flow
  bool gosub_if_label(const std::string& name);
  bool run_label(const std::string& name, int& caller_quit);
  void push_return(ReturnKind kind, ScriptPos pos);
  // The top entry, or null when the stack is empty.
  const ReturnEntry* top_return() const { return returns_.empty() ? nullptr : &returns_.back(); }
  void pop_return() { returns_.pop_back(); }
  // Sets the current position and reads the token there.
  void jump_to(ScriptPos p) { pos_ = p; next_token(); }
  void run_command_loop();
  void dispatch_command(int& quit);
  int return_depth() const { return static_cast<int>(returns_.size()); }

  // Counts dispatched commands for --max-steps (0 = no limit).
  uint64_t steps = 0;
  uint64_t max_steps = 0;
  // A terminating signal noted during the run (see startup/run_signals.h);
  // null: none is watched. A noted one ends the run before the next command.
  const volatile std::sig_atomic_t* stop_signal = nullptr;

 private:
  // A token scanned once from a position; the script never changes after
  // indexing, so the scan of a position is remembered.
  struct CachedToken {
    bool valid = false;
    int16_t code = TOK_END;
    ScriptPos end{};
    int32_t number = 0;     // value of a number token
    int16_t variable = -1;  // entry of an identifier's variable, once found
    std::string text;
  };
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
  CachedToken* cache_slot(ScriptPos p);
  int find_variable(std::string_view name, bool is_string) const;
  int create_variable(std::string_view name, bool is_string);
  static std::string variable_key(std::string_view name, bool is_string);
  int32_t number_variable_of_token();
  int32_t term();
  int32_t additive();

  Run& run_;
  const CommandTable& table_;
  std::string script_;
  std::vector<uint16_t> lines_;
  std::vector<SourceLine> source_lines_;
  uint16_t command_line_ = 0;
  std::vector<Label> labels_;
  std::vector<CachedToken> cache_;
  CachedToken* current_entry_ = nullptr;  // cache entry of the current token, if any
  int16_t token_ = TOK_END;
  std::string text_;
  ScriptPos pos_{}, prev_{};
  std::vector<std::unique_ptr<Variable>> vars_;
  std::unordered_map<std::string, int> var_index_;
  std::vector<ReturnEntry> returns_;
};

}  // namespace dosinst
