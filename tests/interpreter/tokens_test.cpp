/*
 * Checks how script text is cut into tokens. scan_all loads a script, rewinds to the start and
 * collects code and text pairs up to and including TOK_END; the table, keyword, length and cache
 * tests compare such lists. The tests for rereading and for the debug trace step the interpreter
 * by hand, because they look at positions or at echoed characters between scans. The last test
 * executes whole scripts and checks the exit code and the message when a token is not the one a
 * statement needs.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace dosinst::test {
namespace {

struct Tok {
  int16_t code;
  std::string text;
  // Lists of tokens are compared element by element through this, so a right code with a wrong
  // text still fails.
  bool operator==(const Tok& o) const { return code == o.code && text == o.text; }
};

// googletest prints tokens with this when two lists differ.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.code << ",'" << t.text << "'}"; }

std::vector<Tok> scan_all(Harness& h, const std::string& script) {
  h.load(script);
  std::vector<Tok> out;
  h.run.interp.set_position({0, 0});
  // The bound keeps a scanner that never reaches TOK_END from hanging the test. It also limits
  // what a script may hold here: 99 tokens and the end.
  for (int i = 0; i < 100; ++i) {
    h.run.interp.next_token();
    out.push_back({h.run.interp.token(), h.run.interp.text()});
    if (h.run.interp.token() == TOK_END) break;
  }
  return out;
}

struct TokenCase {
  const char* name;
  std::string script;
  std::vector<Tok> tokens;
};

const std::vector<TokenCase>& token_cases() {
  // Rows worth tracing: in "a&b" the & closes the first name, so b starts a new one; an unclosed
  // string stops at its line end, and x on the next line is a token of its own. In "\x84x" the hex
  // escape ends before x, which is no hex digit.
  static const std::vector<TokenCase> cases = {
      {"ident_and_amp", "a&b", {{TOK_IDENT, "a&"}, {TOK_IDENT, "b"}, {TOK_END, ""}}},
      {"amp_first", "&x", {{TOK_CHAR, "&"}, {TOK_IDENT, "x"}, {TOK_END, ""}}},
      {"leading_zeros", "007", {{TOK_NUMBER, "007"}, {TOK_END, ""}}},
      {"minus_is_char", "-5", {{TOK_CHAR, "-"}, {TOK_NUMBER, "5"}, {TOK_END, ""}}},
      {"dquote_in_squote", "'a\"b'", {{TOK_STRING, "a\"b"}, {TOK_END, ""}}},
      {"unclosed_string", "\"rest of line\nx", {{TOK_STRING, "rest of line"}, {TOK_IDENT, "x"}, {TOK_END, ""}}},
      {"label_line", ":weiter", {{TOK_CHAR, ":"}, {TOK_IDENT, "weiter"}, {TOK_END, ""}}},
      {"ende_is_ident", ":ende endif", {{TOK_CHAR, ":"}, {TOK_IDENT, "ende"}, {KW_ENDIF, "endif"}, {TOK_END, ""}}},
      {"keywords_lower_only", "RETURN Goto ifx if",
       {{TOK_IDENT, "RETURN"}, {TOK_IDENT, "Goto"}, {TOK_IDENT, "ifx"}, {KW_IF, "if"}, {TOK_END, ""}}},
      {"keyword_with_amp_is_ident", "name& name", {{TOK_IDENT, "name&"}, {KW_NAME, "name"}, {TOK_END, ""}}},
      {"tabs_are_blanks", "\tlet\tx", {{KW_LET, "let"}, {TOK_IDENT, "x"}, {TOK_END, ""}}},
      {"umlaut_is_char", "\x84x", {{TOK_CHAR, "\x84"}, {TOK_IDENT, "x"}, {TOK_END, ""}}},
      {"argument_on_next_line", "msg\n\"a\"", {{KW_MSG, "msg"}, {TOK_STRING, "a"}, {TOK_END, ""}}},
      {"empty_string", "''", {{TOK_STRING, ""}, {TOK_END, ""}}},
      {"underscore_ident", "_p1=3", {{TOK_IDENT, "_p1"}, {TOK_CHAR, "="}, {TOK_NUMBER, "3"}, {TOK_END, ""}}},
      {"comment_removed", "x ; y \"z\"", {{TOK_IDENT, "x"}, {TOK_END, ""}}},
      {"empty_script", "", {{TOK_END, ""}}},
  };
  return cases;
}

class TokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ScansAsListed) {
  Harness h;
  EXPECT_EQ(scan_all(h, GetParam().script), GetParam().tokens);
}

// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tokens, TokenTable, ::testing::ValuesIn(token_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tokens, EveryKeywordHasItsCode) {
  Harness h;
  std::string script;
  for (auto k : KEYWORD_NAMES) script += std::string(k) + " ";
  auto toks = scan_all(h, script);
  // One more than the keywords, for the closing TOK_END. This must be an ASSERT, since the loop
  // below indexes the list.
  ASSERT_EQ(toks.size(), static_cast<size_t>(KEYWORD_COUNT) + 1);
  // Ties the order of KEYWORD_NAMES to the codes: entry i must scan as TOK_KEYWORD + i, so
  // inserting a name shifts each code after it.
  for (int i = 0; i < KEYWORD_COUNT; ++i) EXPECT_EQ(toks[i].code, TOK_KEYWORD + i) << KEYWORD_NAMES[i];
}

TEST(Tokens, LongTokensAreCutTo127) {
  Harness h;
  const std::string long_ident(200, 'a');
  const std::string long_string(150, 'x');
  auto toks = scan_all(h, long_ident + " '" + long_string + "' z");
  // Four tokens: the identifier, the string, z and the end. The 73 and 23 characters over the
  // limit are dropped and do not come back as further tokens.
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[0].text, std::string(127, 'a'));
  EXPECT_EQ(toks[1].text, std::string(127, 'x'));
  EXPECT_EQ(toks[2].text, "z");
}

TEST(Tokens, EndRepeatsAndPreviousPositionRereads) {
  Harness h;
  h.load("let x");
  Interpreter& in = h.run.interp;
  in.set_position({0, 0});
  in.next_token();
  in.next_token();
  EXPECT_EQ(in.text(), "x");
  // previous_position is where the scan of the latest token began, so going back there yields x
  // again and not the end.
  in.set_position(in.previous_position());
  in.next_token();
  EXPECT_EQ(in.text(), "x");
  in.next_token();
  EXPECT_EQ(in.token(), TOK_END);
  EXPECT_EQ(in.current_line(), 2);  // one past the last line
  in.next_token();
  EXPECT_EQ(in.token(), TOK_END);
}

// The trace echoes every blank skipped, each token's first character and
// every further character examined; a terminator is written again when the
// next scan starts with it; line ends become line feeds.
TEST(Tokens, DebugTraceIsExact) {
  struct Case {
    std::string script;
    std::string trace;
  };
  // Traced for "a(1)": a, then the ( that ends it, then that ( again as a token of its own, then 1
  // with its terminator ), and ) once more, giving a((1)). After a& just one blank appears,
  // because & closes the name without a look at the next character.
  const std::vector<Case> cases = {
      {"let a& = 12", "let  a& = 12\n<EOF>\n"},
      {"x\n  y", "x\ny\n<EOF>\n"},
      {"'ab'c", "'ab'c\n<EOF>\n"},
      {"\"ab", "\"ab\n<EOF>\n"},
      {"a(1)", "a((1))\n<EOF>\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.run.debug_trace = true;
    std::string trace;
    h.run.trace = [&trace](char ch) { trace.push_back(ch); };
    h.run.interp.load_script(c.script);
    h.run.interp.set_position({0, 0});
    for (int i = 0; i < 50; ++i) {
      h.run.interp.next_token();
      if (h.run.interp.token() == TOK_END) break;
    }
    EXPECT_EQ(trace, c.trace) << c.script;
  }
}

TEST(Tokens, CachedScanMatchesTracedScan) {
  const std::string script = "while i& < 10 let i& = i& + 1 endwhile\n:lab 'x;y' \"q\" 0042 quit";
  Harness plain, traced;
  traced.run.debug_trace = true;
  // Tracing needs a receiver; this one throws the characters away, as here only the tokens count.
  traced.run.trace = [](char) {};
  auto a = scan_all(plain, script);
  auto b = scan_all(traced, script);
  EXPECT_EQ(a, b);
  auto again = scan_all(plain, script);  // second pass comes from the cache
  EXPECT_EQ(a, again);
}

struct ExpectCase {
  std::string script;
  std::string message;
};

TEST(Tokens, ExpectServicesReportErrors) {
  // The third row fails because name is a keyword and so does not scan as an identifier.
  const std::vector<ExpectCase> cases = {
      {"let 5 = 3 quit", "Zeile 1: RUNTIME: ident expected"},
      {"let x 3 quit", "Zeile 1: RUNTIME: '=' expected"},
      {"\n\nlet name = 'a' quit", "Zeile 2: RUNTIME: ident expected"},  // an empty first line keeps slot 0
      {": quit", "Zeile 1: RUNTIME: ident expected"},
  };
  for (const auto& c : cases) {
    Harness h;
    EXPECT_EQ(h.exec(c.script), 20) << c.script;
    EXPECT_EQ(h.error_line, "dosinst: " + c.message) << c.script;
  }
}

}  // namespace
}  // namespace dosinst::test
