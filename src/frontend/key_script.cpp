/*
 * Turns the text of a key script into an ordered list of entries, with a parallel list giving the
 * script line each entry came from. One loop pulls a token, picks its meaning and lets the operand
 * readers pull further tokens from the same tokenizer, so operands may stand on later lines.
 * Problems travel as message strings, and the first one ends the parse with its line number in
 * front. A malformed quoted text still counts as a token read, but an empty one, so the message
 * must be checked before the token is looked at.
 */
#include "frontend/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/cp437.h"

namespace dosinst {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, so bytes from 80h up have to arrive as unsigned
  // char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Splits the text into tokens, keeping quoted texts whole and noting lines.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  // Next token; false at the end. A quoted token keeps its quotes.
  bool next(std::string& token, int& line, std::string& error) {
    skip_blanks_and_comments();
    if (pos_ >= text_.size()) return false;
    line = line_;
    const size_t start = pos_;
    if (text_[pos_] == '"') return quoted(token, error);
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != '#') ++pos_;
    token = std::string(text_.substr(start, pos_ - start));
    return true;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // A comment is skipped up to its line feed but not past it, so the loop still meets the line
  // feed and counts the line.
  void skip_blanks_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') { ++line_; ++pos_; }
      else if (is_blank(c)) ++pos_;
      else if (c == '#') { while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_; }
      else break;
    }
  }

  bool quoted(std::string& token, std::string& error) {
    token = "\"";
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') { token += '"'; return true; }
      if (c == '\n') break;
      if (c == '\\') {
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\\')) {
          error = "bad escape in text (only \\\" and \\\\ are known)";
          token.clear();
          return true;
        }
        // The backslash stays in the token so that an escaped quote cannot be taken for the
        // closing one; quoted_text drops it later.
        token += '\\';
        token += text_[pos_++];
        continue;
      }
      token += c;
    }
    error = "text without closing quote";
    token.clear();
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  // Counted from 1. Only the skipping of blanks advances it, which is enough because a quoted text
  // may not contain a line feed.
  int line_ = 1;
};

KeyEntry make_entry(KeyEntry::Kind kind, uint16_t word, int column, int row) {
  KeyEntry e;
  e.kind = kind;
  e.word = word;
  e.column = column;
  e.row = row;
  return e;
}

// The characters of a quoted token, unescaped, as code page 437 bytes.
bool quoted_text(const std::string& token, std::string& cp437, std::string& error) {
  std::string utf8;
  // Runs between the outer quotes. Stepping over a backslash cannot leave the token, since the
  // tokenizer accepts one only before a quote or another backslash: "a\"b" gives a"b.
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    if (token[i] == '\\') ++i;
    utf8 += token[i];
  }
  auto text = utf8_to_cp437_strict(utf8);
  if (!text) {
    error = "text holds a character that code page 437 lacks";
    return false;
  }
  cp437 = *text;
  return true;
}

bool text_entries(const std::string& token, std::vector<KeyEntry>& out, std::string& error) {
  std::string cp437;
  if (!quoted_text(token, cp437, error)) return false;
  // One key entry per character, with scan code 0. Without the cast to uint8_t a signed char such
  // as 82h would widen to FF82h.
  for (char c : cp437) out.push_back(make_entry(KeyEntry::Kind::key, static_cast<uint8_t>(c), 0, 0));
  return true;
}

// expect "TEXT": the text must be there, and not empty (it would match
// any screen).
bool expect_entry(Tokenizer& tok, int line, std::vector<KeyEntry>& out, std::string& error) {
  std::string token;
  int text_line = 0;
  // A size below 3 catches the empty text, which is just its two quotes. A message already set by
  // the tokenizer is more exact and is kept.
  if (!tok.next(token, text_line, error) || !error.empty() || token.size() < 3 || token[0] != '"') {
    if (error.empty()) error = "'expect' needs a text in quotes";
    return false;
  }
  KeyEntry e;
  e.kind = KeyEntry::Kind::expect;
  // The line of the word expect, not of its text; the headless front end names it when the screen
  // does not match.
  e.line = line;
  if (!quoted_text(token, e.text, error)) return false;
  out.push_back(std::move(e));
  return true;
}

bool parse_number(const std::string& s, int base, long& value) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, value, base);
  // The whole string must be used up, so "2x" fails, as does a number too large for long.
  return ec == std::errc() && p == end;
}

bool raw_word(const std::string& token, uint16_t& word) {
  // Three to six characters leave one to four hex digits, so the value always fits in 16 bits.
  if (token.size() < 3 || token.size() > 6 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X')) return false;
  const std::string digits = token.substr(2);
  // from_chars would accept a minus sign, and "0x-1" would become FFFFh.
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
  long v = 0;
  if (!parse_number(digits, 16, v)) return false;
  word = static_cast<uint16_t>(v);
  return true;
}

// "disk A 2" (or "disk A: 2"): a drive letter and a disk number from 1.
template <typename Tokens>
bool disk_entry(Tokens& tok, std::vector<KeyEntry>& out) {
  std::string letter, number, problem;
  int line = 0;
  if (!tok.next(letter, line, problem) || !problem.empty() || !tok.next(number, line, problem) || !problem.empty())
    return false;
  // Allows the DOS spelling "A:" for the drive.
  if (letter.size() == 2 && letter[1] == ':') letter.pop_back();
  long n = 0;
  if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) || !parse_number(number, 10, n) ||
      n < 1 || n > 99)
    return false;
  KeyEntry e;
  e.kind = KeyEntry::Kind::disk;
  // Drives count from 0, so both "b" and "B" give 1.
  e.drive = std::toupper(static_cast<unsigned char>(letter[0])) - 'A';
  e.disk = static_cast<int>(n);
  out.push_back(e);
  return true;
}

}  // namespace

bool KeyScript::has_mouse() const {
  return std::any_of(entries.begin(), entries.end(), [](const KeyEntry& e) { return e.is_mouse(); });
}

bool parse_key_script(std::string_view text, KeyScript& out, std::string& error) {
  out.entries.clear();
  out.lines.clear();
  Tokenizer tok(text);
  std::string token, problem;
  int line = 0;
  // Reads line when called, so it reports the token the loop is on; operand readers keep their own
  // line variables to leave it unchanged.
  auto fail = [&](const std::string& why) {
    error = "key script line " + std::to_string(line) + ": " + why;
    return false;
  };
  // Reads the COL ROW pair after press, move and click.
  auto cell = [&](int& col, int& row) {
    std::string a, b;
    int l2 = 0;
    long c = 0, r = 0;
    if (!tok.next(a, l2, problem) || !problem.empty() || !tok.next(b, l2, problem) || !problem.empty() ||
        !parse_number(a, 10, c) || !parse_number(b, 10, r))
      return false;
    if (c < 1 || c > 80 || r < 1 || r > 25) return false;
    col = static_cast<int>(c);
    row = static_cast<int>(r);
    return true;
  };

  while (tok.next(token, line, problem)) {
    if (!problem.empty()) return fail(problem);
    if (token[0] == '"') {
      if (!text_entries(token, out.entries, problem)) return fail(problem);
      // Gives this line to every entry just added and leaves earlier ones alone: "abc" adds three,
      // an empty text none.
      out.lines.resize(out.entries.size(), line);
      continue;
    }
    const std::string l = lower(token);
    uint16_t word = 0;
    int col = 0, row = 0;
    if (l == "expect") {
      if (!expect_entry(tok, line, out.entries, problem)) return fail(problem);
    } else if (l == "disk") {
      if (!disk_entry(tok, out.entries)) return fail("'disk' needs a drive letter and a disk number (disk A 2)");
    } else if (l == "snap") {
      out.entries.push_back(make_entry(KeyEntry::Kind::snap, 0, 0, 0));
    } else if (l == "release") {
      out.entries.push_back(make_entry(KeyEntry::Kind::release, 0, 0, 0));
    } else if (l == "press" || l == "move" || l == "click") {
      if (!cell(col, row)) return fail("'" + token + "' needs a column 1-80 and a row 1-25");
      if (l == "move") {
        out.entries.push_back(make_entry(KeyEntry::Kind::move, 0, col, row));
      } else {
        out.entries.push_back(make_entry(KeyEntry::Kind::press, 0, col, row));
        // A click becomes two entries, so the program can see the button down before it goes up.
        // The release needs no cell, as the pointer stays where the press put it.
        if (l == "click") out.entries.push_back(make_entry(KeyEntry::Kind::release, 0, 0, 0));
      }
    } else if ((word = named_key_word(l)) != 0 || raw_word(token, word)) {
      out.entries.push_back(make_entry(KeyEntry::Kind::key, word, 0, 0));
    } else {
      return fail("unknown token '" + token + "'");
    }
    out.lines.resize(out.entries.size(), line);
  }
  if (!problem.empty()) return fail(problem);
  return true;
}

}  // namespace dosinst
