// The loaded script inside the interpreter: its lines and its label table.
#include "interpreter/interpreter.h"
#include "platform/program_exit.h"
#include "startup/run.h"
#include "startup/script_lines.h"

namespace dosinst {

// Keeps references to run and table and a pointer to the DEBUG flag, so both objects must outlive
// the interpreter. A change of the flag is seen at the next token.
Interpreter::Interpreter(Run& run, const CommandTable& table)
    : run_(run), table_(table), debug_trace_(&run.debug_trace) {}

void Interpreter::load_script(std::string text) {
  script_ = std::move(text);
  // The text must be in script_ before this call, because lines_ holds positions within it.
  if (!index_lines(script_, lines_, &source_lines_)) {
    run_.screen.write_format("ERROR: Script contains too many lines.\n");
    throw ProgramExit{10};
  }
  prescan();
}

uint16_t Interpreter::line_count() const { return static_cast<uint16_t>(lines_.size()); }

// The view ends at the line's terminating zero and points into script_, so loading another script
// invalidates it. A line number past the end gives an empty view.
std::string_view Interpreter::line_text(uint16_t line) const {
  if (line >= lines_.size()) return {};
  return std::string_view(script_.data() + lines_[line]);
}

// A label is a ":" token followed directly by an identifier; the entry
// keeps the scan position before the colon.
void Interpreter::build_label_table() {
  labels_.clear();
  ScriptPos pos{0, 0};
  std::string text;
  for (;;) {
    ScriptPos before = pos;
    int16_t code = scan_token(pos, text);
    if (code == TOK_END) return;
    if (code == TOK_CHAR && text == ":") {
      if (scan_token(pos, text) == TOK_IDENT) labels_.push_back({before.line, label_hash(text), before.column});
    }
  }
}

// The hash just narrows the candidates; the name is then scanned again from the script and
// compared without regard to case. With duplicate labels the first one wins.
bool Interpreter::find_label(const std::string& name, ScriptPos& out) {
  const uint16_t h = label_hash(name);
  std::string text;
  for (const Label& l : labels_) {
    if (l.hash != h) continue;
    ScriptPos pos{l.line, l.column};
    int16_t code = scan_token(pos, text);
    if (code == TOK_END) return false;
    if (code != TOK_CHAR || text != ":") continue;
    if (scan_token(pos, text) == TOK_IDENT && equal_folded(text, name)) {
      // pos is now behind the identifier, so a jump continues with the token after the label.
      out = pos;
      return true;
    }
  }
  return false;
}

}  // namespace dosinst
