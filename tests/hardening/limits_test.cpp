// Scripts at and one past each of the interpreter's limits: the limit
// itself works, one more gives the defined message and exit code.
#include <gtest/gtest.h>

#include <functional>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

std::string repeat_text(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::string numbered(const std::string& before, const std::string& after, int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += before + std::to_string(i) + after;
  return out;
}

// Calls a subroutine that calls itself until `depth` gosub entries are on
// the return stack, then prints the depth.
std::string gosub_depth(int depth) {
  return "let n& = 0\ngosub 'r'\necho str(n&)\nquit\n:r\nlet n& = n& + 1\nif n& < " + std::to_string(depth) +
         " then gosub 'r' endif\nreturn\n";
}

std::string nested_repeats(int n) { return repeat_text("repeat\n", n) + repeat_text("until 1\n", n) + "echo \"ok\"\nquit\n"; }

std::string nested_whiles(int n) {
  return "let i& = 0\n" + repeat_text("while i& = 0\n", n) + "let i& = 1\n" + repeat_text("endwhile\n", n) +
         "echo \"ok\"\nquit\n";
}

// A script of exactly `lines` non-empty lines (the last one is quit).
std::string script_of_lines(int lines) { return repeat_text("let a = 'x'\n", lines - 1) + "quit\n"; }

// A script of exactly `bytes` bytes: a quit and a comment that fills it.
std::string script_of_bytes(size_t bytes) {
  std::string s = "quit\n;";
  s += std::string(bytes - s.size() - 1, 'c');
  s += "\n";
  return s;
}

struct LimitCase {
  const char* name;
  std::string script;
  int code;
  std::string out;  // part of standard output ("" = must be empty)
  std::string err;  // part of standard error ("" = must be empty)
};

TEST(Limits, AtAndPastEachLimit) {
  const LimitCase cases[] = {
      {"999 lines run", script_of_lines(999), 0, "", ""},
      {"1000 lines are too many", script_of_lines(1000), 10, "ERROR: Script contains too many lines.\n", ""},
      {"empty lines after the first do not count", "let a = 'x'\n" + repeat_text("\n\r\n", 500) + script_of_lines(998), 0, "", ""},
      {"an empty first line counts", "\n" + script_of_lines(999), 10, "ERROR: Script contains too many lines.\n", ""},
      {"20000 bytes load", script_of_bytes(20000), 0, "", ""},
      {"20001 bytes are too large", script_of_bytes(20001), 10, "ERROR: Script file too large.\n", ""},
      // FDD is the first of the 50 variables.
      {"49 script variables and FDD", numbered("let v", " = 'a'\n", 49) + "quit\n", 0, "", ""},
      {"a 51st variable", numbered("let v", " = 'a'\n", 50) + "quit\n", 10, "",
       "dosinst: C:\\INSTALL.SCR:50: Zeile 51: RUNTIME: Too many variables."},
      {"127 characters stored", "let a = \"" + std::string(127, 's') + "\"\necho str(len(a))\nquit\n", 0, "127\n", ""},
      {"128 characters stored", "let a = \"" + std::string(127, 's') + "\" + \"t\"\nquit\n", 10, "",
       "dosinst: C:\\INSTALL.SCR:1: Zeile 2: RUNTIME: String variable a too long."},
      {"a literal of 200 characters is read as its first 127",
       "let a = \"" + std::string(200, 's') + "\"\necho str(len(a))\nquit\n", 0, "127\n", ""},
      {"names are compared by their first 8 characters", "let abcdefghij = 'x'\necho abcdefghzz\nquit\n", 0, "x\n",
       ""},
      {"50 gosub entries", gosub_depth(50), 0, "50\n", ""},
      {"a 51st gosub entry", gosub_depth(51), 20, "", "RUNTIME: stack overflow in gosub"},
      {"50 nested repeat loops", nested_repeats(50), 0, "ok\n", ""},
      {"51 nested repeat loops", nested_repeats(51), 20, "", "dosinst: C:\\INSTALL.SCR:51: N\xC3\xA4he Zeile 51: RUNTIME: stack overflow in repeat"},
      {"50 nested while loops", nested_whiles(50), 0, "ok\n", ""},
      {"51 nested while loops", nested_whiles(51), 20, "", "dosinst: C:\\INSTALL.SCR:52: N\xC3\xA4he Zeile 52: RUNTIME: stack overflow in while"},
      {"an error label left by goto fifty times",
       "let n& = 0\n:again\nlet n& = n& + 1\ncd \"C:\\NOWHERE\"\nquit\n:ErrChDir\ngoto 'again'\n", 20, "",
       "RUNTIME: stack overflow in gosub"},
      {"10 pushd", repeat_text("pushd\n", 10) + repeat_text("popd\n", 10) + "echo \"ok\"\nquit\n", 0, "ok\n", ""},
      {"11 pushd", repeat_text("pushd\n", 11) + "quit\n", 20, "", "dosinst: C:\\INSTALL.SCR:11: N\xC3\xA4he Zeile 12: RUNTIME: too many pushd"},
      {"popd with nothing pushed", "popd\nquit\n", 20, "", "RUNTIME: pushd-stack underflow in popd"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_script(c.script);
    EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace dosinst::test
