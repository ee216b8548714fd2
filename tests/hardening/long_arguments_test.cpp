// Commands given string expressions longer than a variable may hold: the
// joined text is built whole, and the command uses its first 127
// characters (part 1 of modsetprog: 255), never more and never a crash.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

// A variable of 100 characters; `L + L` is a 200-character expression.
const std::string SETUP = "let L = \"" + std::string(100, 'x') + "\"\n";

std::string xs(size_t n) { return std::string(n, 'x'); }

struct LongCase {
  const char* name;
  std::string file;     // the file the command changes
  std::string before;   // its contents before the run (empty: none)
  std::string script;   // after SETUP
  std::string after;    // its contents after the run
};

TEST(LongArguments, CommandsTakeTheFirst127Characters) {
  const LongCase cases[] = {
      {"filewrite", "A.TXT", "", "fileopen 1 \"C:\\A.TXT\"\nfilewrite 1 L + L\nfileclose 1\n", xs(127) + "\r\n"},
      {"modsetval value", "A.TXT", "", "modopen \"C:\\A.TXT\"\nmodsetval \"N\" L + L\nmodclose\n", "N=" + xs(127) + "\r\n"},
      {"modsetval name", "A.TXT", "", "modopen \"C:\\A.TXT\"\nmodsetval L + L \"1\"\nmodclose\n", xs(127) + "=1\r\n"},
      {"modpath directory", "A.TXT", "", "modopen \"C:\\A.TXT\"\nmodpath L + L\nmodclose\n", "SET PATH=" + xs(127) + "\r\n"},
      {"modsetprog keeps 255 of part 1 and 127 of part 2", "A.TXT", "",
       "modopen \"C:\\A.TXT\"\nmodsetprog \"PROG\" L + L + L \"/\" + L + L\nmodclose\n",
       xs(255) + " /" + xs(126) + "\r\n"},
      {"iniwrite value", "A.INI", "[s]\r\nk=1\r\n", "iniwrite \"C:\\A\" \"s\" \"k\" L + L\n", "[s]\r\nk=" + xs(127) + "\r\n"},
      {"modgetval of a long name finds the line of its first 127", "A.TXT", xs(127) + "=gefunden\r\n",
       "modopen \"C:\\A.TXT\"\nmodgetval L + L \"v\"\nmodsetval \"R\" v\nmodclose\n",
       xs(127) + "=gefunden\r\nR=gefunden\r\n"},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.before.empty()) dir.write(c.file, c.before);
    const RunResult r = run_script(SETUP + c.script + "quit\n", "", {}, &dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(dir.exists(c.file));
    EXPECT_EQ(dir.read(c.file), c.after);
  }
}

struct ShownCase {
  const char* name;
  std::string script;  // after SETUP
  std::string out;     // standard output (console text, UTF-8)
};

TEST(LongArguments, TextsShownAndNamesReportedAreCut) {
  const ShownCase cases[] = {
      {"echo", "echo L + L\n", xs(127) + "\n"},
      {"file name of a failing md reaches _p1 cut",
       "md \"C:\\NO\\\" + L + L\nquit\n:ErrMkDir\necho str(len(_p1))\nreturn\n", "127\n"},
      {"a copy of a long pattern that finds nothing does nothing",
       "copy \"C:\\\" + L + L \"C:\\B\"\necho \"fertig\"\nquit\n:ErrCopy\necho str(len(_p1))\nreturn\n", "fertig\n"},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_script(SETUP + c.script + (c.script.find("quit") == std::string::npos ? "quit\n" : ""));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(LongArguments, StoringMoreThan127CharactersIsAnError) {
  const RunResult r = run_script(SETUP + "let v = L + L\nquit\n");
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.err.find("String variable v too long."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace dosinst::test
