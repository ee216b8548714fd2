// The token scanner over the indexed script, the keyword look-up, the
// token array the script is pre-scanned into, and the small services
// through which handlers move along the token stream.
#include <algorithm>

#include "interpreter/interpreter.h"
#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// The keywords sorted by name, so a word is found by binary search.
struct SortedKeyword {
  std::string_view name;
  int16_t code;
};

constexpr std::array<SortedKeyword, KEYWORD_COUNT> sorted_keywords() {
  std::array<SortedKeyword, KEYWORD_COUNT> a{};
  for (int i = 0; i < KEYWORD_COUNT; ++i) a[i] = {KEYWORD_NAMES[i], static_cast<int16_t>(TOK_KEYWORD + i)};
  std::sort(a.begin(), a.end(), [](const SortedKeyword& x, const SortedKeyword& y) { return x.name < y.name; });
  return a;
}

constexpr std::array<SortedKeyword, KEYWORD_COUNT> SORTED_KEYWORDS = sorted_keywords();

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_letter(c) || is_digit(c) || c == '&'; }

void append_capped(std::string& text, char c) {
  if (text.size() < static_cast<size_t>(MAX_STRING)) text.push_back(c);
}

}  // namespace

int16_t Interpreter::keyword_code(std::string_view word) const {
  auto it = std::lower_bound(SORTED_KEYWORDS.begin(), SORTED_KEYWORDS.end(), word,
                             [](const SortedKeyword& k, std::string_view w) { return k.name < w; });
  if (it != SORTED_KEYWORDS.end() && it->name == word) return it->code;
  return TOK_IDENT;
}

bool Interpreter::tracing() const { return run_.debug_trace && static_cast<bool>(run_.trace); }

void Interpreter::trace(char c) const {
  if (tracing()) run_.trace(c);
}

void Interpreter::trace_text(const char* s) const {
  for (; *s != '\0'; ++s) trace(*s);
}

int16_t Interpreter::scan_token(ScriptPos& pos, std::string& text) { return scan(pos, text, tracing()); }

// The scanner itself; `traced` sends every character it passes over to
// the DEBUG trace.
int16_t Interpreter::scan(ScriptPos& pos, std::string& text, bool traced) const {
  auto trace = [&](char c) {
    if (traced) run_.trace(c);
  };
  text.clear();
  const uint16_t count = line_count();
  for (;;) {
    if (pos.line >= count) {
      pos.line = count;
      pos.column = 0;
      if (traced) trace_text("<EOF>\n");
      return TOK_END;
    }
    const char* line = script_.data() + lines_[pos.line];
    char c = line[pos.column];
    while (c == ' ' || c == '\t') {
      trace(c);
      c = line[++pos.column];
    }
    if (c == '\0') {
      trace('\n');
      ++pos.line;
      pos.column = 0;
      continue;
    }
    trace(c);
    ++pos.column;
    if (c == '"' || c == '\'') {
      for (;;) {
        char d = line[pos.column];
        if (d == '\0') return TOK_STRING;
        trace(d);
        ++pos.column;
        if (d == c) return TOK_STRING;
        append_capped(text, d);
      }
    }
    text.push_back(c);
    if (is_digit(c)) {
      for (char d = line[pos.column]; is_digit(d); d = line[pos.column]) {
        trace(d);
        append_capped(text, d);
        ++pos.column;
      }
      if (line[pos.column] != '\0') trace(line[pos.column]);
      return TOK_NUMBER;
    }
    if (is_letter(c)) {
      for (char d = line[pos.column]; is_ident_char(d); d = line[pos.column]) {
        trace(d);
        append_capped(text, d);
        ++pos.column;
        if (d == '&') return keyword_code(text);
      }
      if (line[pos.column] != '\0') trace(line[pos.column]);
      return keyword_code(text);
    }
    return TOK_CHAR;
  }
}

// Scans the whole script once, untraced, into the token array. The script
// never changes after indexing, so every later pass over it reads tokens
// from the array instead of scanning and copying their text again.
void Interpreter::prescan() {
  tokens_.clear();
  token_at_.assign(script_.size() + 1, -1);
  ScriptPos pos{0, 0};
  for (;;) {
    ScriptToken t;
    t.start = pos;
    t.code = scan(pos, t.text, false);
    t.end = pos;
    if (t.code == TOK_CHAR) t.ch = t.text[0];
    t.numeric_name = t.code == TOK_IDENT && t.text.back() == '&';
    if (t.code == TOK_NUMBER) {
      uint32_t v = 0;
      for (char d : t.text) v = v * 10u + static_cast<uint32_t>(d - '0');
      t.number = static_cast<int32_t>(v);
    }
    if (t.start.line < lines_.size()) token_at_[lines_[t.start.line] + t.start.column] = static_cast<int32_t>(tokens_.size());
    const bool last = t.code == TOK_END;
    tokens_.push_back(std::move(t));
    if (last) break;
  }
  current_ = nullptr;
  text_ = &scanned_;
}

// The array's token that a scan from `p` reads; null when no token starts
// there (the slow scanner then reads from it).
ScriptToken* Interpreter::token_at(ScriptPos p) {
  if (tokens_.empty()) return nullptr;
  if (p.line >= lines_.size()) return &tokens_.back();
  const size_t offset = static_cast<size_t>(lines_[p.line]) + p.column;
  if (offset >= token_at_.size() || token_at_[offset] < 0) return nullptr;
  return &tokens_[static_cast<size_t>(token_at_[offset])];
}

void Interpreter::next_token_slow() {
  prev_ = pos_;
  if (!tracing()) {
    // The token after the current one is the next in the array; the end
    // of the script stays the current token.
    ScriptToken* next = current_ == nullptr ? token_at(pos_) : current_->code == TOK_END ? current_ : current_ + 1;
    if (next != nullptr) {
      take_token(next);
      return;
    }
  }
  current_ = nullptr;
  token_ = scan_token(pos_, scanned_);
  char_ = token_ == TOK_CHAR ? scanned_[0] : '\0';
  text_ = &scanned_;
}

void Interpreter::expect_ident() {
  if (token_ != TOK_IDENT) run_error(run_, 0x114, "RUNTIME: ident expected");
}

void Interpreter::char_expected(char c) {
  run_error(run_, 0x114, "RUNTIME: '%c' expected", c);
}

bool Interpreter::starts_number() const {
  switch (token_) {
    case TOK_NUMBER:
      return true;
    case TOK_IDENT:
      return !text_->empty() && text_->back() == '&';
    case TOK_CHAR:
      return is_char('!') || is_char('-') || is_char('(');
    default:
      return is_number_function(token_);
  }
}

bool Interpreter::starts_string() const {
  switch (token_) {
    case TOK_STRING:
      return true;
    case TOK_IDENT:
      return text_->empty() || text_->back() != '&';
    default:
      return is_string_function(token_);
  }
}

}  // namespace dosinst
