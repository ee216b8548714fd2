// The pre-scanned token array against the scanner: over the fuzz seeds and
// the example installers both give the same token stream, a jump to any
// token's start reads that token again, positions between tokens fall back
// to the scanner, and variable slots found once per token follow variables
// made later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

struct Scanned {
  int16_t code;
  std::string text;
  ScriptPos start, end;
  bool operator==(const Scanned&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Scanned& t) {
  return os << "{" << t.code << ",'" << t.text << "' " << t.start.line << ":" << t.start.column << "-" << t.end.line
            << ":" << t.end.column << "}";
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every script the fuzzer starts from, and the example installers.
std::vector<fs::path> corpus() {
  const fs::path root = DOSINST_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const fs::path& dir : {root / "tests/fuzz/seeds", root / "tests/fuzz/seeds/fuzz_script"}) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  files.push_back(root / "examples/hello/INSTALL.SCR");
  files.push_back(root / "examples/demo/INSTALL.SCR");
  std::sort(files.begin(), files.end());
  return files;
}

// The stream of the scanner alone: scan after scan from the start.
std::vector<Scanned> scanner_stream(Interpreter& in) {
  std::vector<Scanned> out;
  ScriptPos pos{0, 0};
  std::string text;
  for (;;) {
    Scanned t{};
    t.start = pos;
    t.code = in.scan_token(pos, text);
    t.text = text;
    t.end = pos;
    out.push_back(t);
    if (t.code == TOK_END) return out;
  }
}

std::vector<Scanned> array_stream(const Interpreter& in) {
  std::vector<Scanned> out;
  for (const ScriptToken& t : in.script_tokens()) out.push_back({t.code, t.text, t.start, t.end});
  return out;
}

// The stream next_token gives from the start, with the position before and
// after each token.
std::vector<Scanned> walked_stream(Interpreter& in, size_t limit) {
  std::vector<Scanned> out;
  in.set_position({0, 0});
  for (size_t i = 0; i < limit; ++i) {
    in.next_token();
    out.push_back({in.token(), in.text(), in.previous_position(), in.position()});
    if (in.token() == TOK_END) break;
  }
  return out;
}

TEST(TokenArray, SameStreamAsTheScannerOverTheCorpus) {
  const std::vector<fs::path> files = corpus();
  ASSERT_GE(files.size(), 6u);  // the seed folders were found
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    Harness h;
    h.load(read_file(file));
    Interpreter& in = h.run.interp;
    const std::vector<Scanned> scanned = scanner_stream(in);
    ASSERT_GT(scanned.size(), 1u);
    EXPECT_EQ(array_stream(in), scanned);
    EXPECT_EQ(walked_stream(in, scanned.size() + 1), scanned);
  }
}

TEST(TokenArray, TracedWalkGivesTheSameStream) {
  for (const fs::path& file : corpus()) {
    SCOPED_TRACE(file.string());
    Harness plain, traced;
    std::string trace;
    traced.run.debug_trace = true;
    traced.run.trace = [&trace](char c) { trace.push_back(c); };
    const std::string script = read_file(file);
    plain.load(script);
    traced.load(script);
    trace.clear();
    const auto a = walked_stream(plain.run.interp, 100000);
    const auto b = walked_stream(traced.run.interp, 100000);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(trace.empty());  // the traced walk went through the scanner
  }
}

TEST(TokenArray, JumpToAnyTokenStartReadsThatToken) {
  for (const fs::path& file : corpus()) {
    SCOPED_TRACE(file.string());
    Harness h;
    h.load(read_file(file));
    Interpreter& in = h.run.interp;
    const auto tokens = array_stream(in);
    for (size_t i = tokens.size(); i-- > 0;) {
      in.jump_to(tokens[i].start);
      ASSERT_EQ(in.token(), tokens[i].code) << i;
      ASSERT_EQ(in.text(), tokens[i].text) << i;
      ASSERT_EQ(in.position(), tokens[i].end) << i;
      in.next_token();  // and the one after it follows
      const size_t next = std::min(i + 1, tokens.size() - 1);
      ASSERT_EQ(in.token(), tokens[next].code) << i;
      ASSERT_EQ(in.text(), tokens[next].text) << i;
    }
  }
}

// A position inside the blanks before a token starts no token of the
// array: the scanner reads from it, and the walk goes on from there.
TEST(TokenArray, PositionBetweenTokensFallsBackToTheScanner) {
  Harness h;
  h.load("let   a& =  7\n  quit");
  Interpreter& in = h.run.interp;
  in.jump_to({0, 5});
  EXPECT_EQ(in.token(), TOK_IDENT);
  EXPECT_EQ(in.text(), "a&");
  EXPECT_EQ(in.position(), (ScriptPos{0, 8}));
  in.next_token();
  EXPECT_TRUE(in.is_char('='));
  in.next_token();
  EXPECT_EQ(in.token(), TOK_NUMBER);
  EXPECT_EQ(in.text(), "7");
  in.next_token();
  EXPECT_EQ(in.token(), KW_QUIT);
  in.next_token();
  EXPECT_EQ(in.token(), TOK_END);
}

// Slots are found once per token; a name read before its variable exists
// is found once it does, and one token can name a string and a number
// variable of the same name.
TEST(TokenArray, VariableSlotsFollowVariablesMadeLater) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::pair<std::string, int32_t>> numbers;
    std::vector<std::pair<std::string, std::string>> strings;
  };
  const std::vector<Case> cases = {
      {"read_before_made",
       "let i& = 0\nwhile i& < 3\n let m& = m& + n&\n let n& = 7\n let i& = i& + 1\nendwhile\nquit",
       {{"m&", 14}, {"n&", 7}, {"i&", 3}},
       {}},
      {"letter_case_and_cut_names",
       "let i& = 0\nwhile i& < 4\n let LongName12& = longname99& + 2\n let I& = i& + 1\nendwhile\nquit",
       {{"LONGNAME&", 8}, {"i&", 4}},
       {}},
      {"string_and_number_of_one_name",
       "let k& = 0\nlet k = 'x'\nwhile k& < 3\n let k = k + 'y'\n let k& = k& + 1\nendwhile\nquit",
       {{"k&", 3}},
       {{"k", "xyyy"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_EQ(h.exec(c.script), 0) << h.error_line;
    for (const auto& [name, value] : c.numbers) EXPECT_EQ(h.num(name), value) << name;
    for (const auto& [name, value] : c.strings) EXPECT_EQ(h.str(name), value) << name;
  }
}

}  // namespace
}  // namespace dosinst::test
