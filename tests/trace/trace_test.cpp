// --trace FILE: one line per command executed, with the file's own line,
// the command word, the values its own expression calls returned and notes
// where it did nothing or fell back in silence; written when the command
// returns or ends the run.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst::test {
namespace {

// The trace stays empty when the run left no trace file.
struct Traced {
  RunResult run;
  std::string trace;
};

// Runs `script` as T.SCR on drive C:. A caller that needs files on the drive, or wants to look at
// it afterwards, passes its own folder; otherwise a temporary one is used and goes away on return.
Traced traced(const std::string& script, const std::string& keys = "", const TempDir* c_drive = nullptr) {
  TempDir own;
  const TempDir& c = c_drive != nullptr ? *c_drive : own;
  c.write("T.SCR", script);
  // A folder of its own, so that the trace file does not turn up on the installer's drive.
  TempDir out;
  const std::string file = out.path() + "/trace.txt";
  Traced t{run_dosinst({"--drive", "C=" + c.path(), "-fT.SCR", "--trace", file}, keys), ""};
  if (out.exists("trace.txt")) t.trace = out.read("trace.txt");
  return t;
}

struct TraceCase {
  const char* what;
  std::string script;
  std::string keys;
  int exit_code;
  std::string trace;
};

TEST(Trace, OneLinePerCommand) {
  const TraceCase cases[] = {
      {"values as evaluated, strings quoted, file lines with empty lines counted",
       "let n& = 2 + 3\n\nlet s = 'a\"b\\\\' + str(n&)\nif n& = 5 then\n  echo s\nendif\nquit\n", "", 0,
       "1 let n& = 5\n3 let s = \"a\\\"b\\\\\\\\5\"\n4 if 1\n5 echo \"a\\\"b\\\\\\\\5\"\n6 endif\n7 quit\n"},
      {"a function's arguments are no values of the command", "let l& = len(upper('abc')) + pos('abc', 'c')\nquit\n",
       "", 0, "1 let l& = 6\n2 quit\n"},
      {"the loop condition at every endwhile, the first time too",
       "let i& = 0\nwhile i& < 2\n let i& = i& + 1\nendwhile\nquit\n", "", 0,
       "1 let i& = 0\n2 while\n4 endwhile 1\n3 let i& = 1\n4 endwhile 1\n3 let i& = 2\n4 endwhile 0\n5 quit\n"},
      {"a label run from inside a command comes before that command's line",
       "copy 0 'A.TXT' 'B.TXT'\nquit\n:LogCopy\n echo _p2\n return\n", "", 0,
       "4 echo \"B.TXT\"\n5 return\n1 copy 0 \"A.TXT\" \"B.TXT\"\n2 quit\n"},
      {"a pattern that matched nothing", "del 'NONE.*'\nquit\n", "", 0,
       "1 del \"NONE.*\"  -- pattern 'NONE.*' matched nothing\n2 quit\n"},
      {"a log label that is absent", "md 'NEU'\nquit\n", "", 0, "1 md \"NEU\"  -- no label 'LogMkDir'\n2 quit\n"},
      {"a variable name cut to 8 characters", "let langername = 'x'\nquit\n", "", 0,
       "1 let langername = \"x\"  -- variable name 'langername' cut to 'langerna'\n2 quit\n"},
      {"a hot key pressed while its label runs is an ordinary key",
       "hotkey 60 0 'hk'\nwaitkey\nquit\n:hk\nwaitkey\nreturn\n", "F2 F2 Enter", 0,
       "1 hotkey 60 0 \"hk\"\n5 waitkey  -- hot key ignored (a hot-key label is running)\n6 return\n2 waitkey\n3 quit\n"},
      {"a fatal error ends the run in the middle of its command", "cd 'C:\\NIX'\nquit\n", "", 20,
       "1 cd \"C:\\\\NIX\"  -- no label 'ErrChDir'; ended the run with exit code 20\n"},
      {"the commands still running when the key script runs out", "gosub 's'\nquit\n:s\nwaitkey\nreturn\n", "", 3,
       "1 gosub \"s\"\n4 waitkey  -- ended the run with exit code 3\n"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new drive for each case, so that no case sees files an earlier one made. A.TXT is the
    // source the copy case needs.
    TempDir drive;
    drive.write("A.TXT", "a");
    const Traced t = traced(c.script, c.keys, &drive);
    EXPECT_EQ(t.run.exit_code, c.exit_code) << t.run.err;
    EXPECT_EQ(t.trace, c.trace);
  }
}

// The trace shows what the command's own evaluation returned; nothing is
// evaluated twice, so reads that move a file position read what they would
// without the trace.
TEST(Trace, NothingIsEvaluatedTwice) {
  const std::string script =
      "fileopen 1 'IN.TXT'\nlet a = fileread(1)\nlet b = fileread(1)\nfileclose 1\n"
      "let c = iniread('SET', 'S', 'k1') + iniread('SET', 'S', 'k2')\n"
      "fileopen 2 'OUT.TXT'\nfilewrite 2 a + b + c\nfileclose 2\nquit\n";
  // Two drives with the same input files, so that the output of a run with the trace can be
  // compared with one without it.
  TempDir with, without;
  for (const TempDir* d : {&with, &without}) {
    d->write("IN.TXT", "eins\r\nzwei\r\n");
    d->write("SET.INI", "[S]\r\nk1=x\r\nk2=y\r\n");
  }
  const Traced t = traced(script, "", &with);
  ASSERT_EQ(t.run.exit_code, 0) << t.run.err;
  // traced() wrote the script to the other drive itself; this run goes past it and needs its own
  // copy.
  without.write("T.SCR", script);
  ASSERT_EQ(run_dosinst({"--drive", "C=" + without.path(), "-fT.SCR"}).exit_code, 0);
  EXPECT_EQ(with.read("OUT.TXT"), "einszweixy\r\n");
  EXPECT_EQ(without.read("OUT.TXT"), with.read("OUT.TXT"));
  EXPECT_NE(t.trace.find("2 let a = \"eins\"\n3 let b = \"zwei\"\n"), std::string::npos) << t.trace;
  // One value for the whole expression, though it calls iniread twice.
  EXPECT_NE(t.trace.find("5 let c = \"xy\"\n"), std::string::npos) << t.trace;
}

TEST(Trace, AFailedWriteIsReportedAfterTheRun) {
  TempDir c;
  c.write("T.SCR", "echo 'x'\nquit\n");
  // /dev/full can be opened, but writing to it fails for lack of space. The script itself
  // succeeds, so exit code 2 comes from the trace alone, and the message keeps the installer's own
  // code.
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "-fT.SCR", "--trace", "/dev/full"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "dosinst: --trace: cannot write '/dev/full': No space left on device (the installer ended with exit code 0)\n");
}

TEST(Trace, AFileThatCannotBeMadeIsASetUpError) {
  TempDir c;
  c.write("T.SCR", "quit\n");
  // The parent folders do not exist, so the file already fails to open.
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "-fT.SCR", "--trace", c.path() + "/no/such/dir/t.txt"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--trace"), std::string::npos) << r.err;
}

// In the terminal the trace is the same: a person answers the waitkey
// prompt in a tmux pane.
TEST(Trace, InTheTerminal) {
  TempDir dir;
  dir.write("INSTALL.SCR", "let a& = 7\nwaitkey\necho str(a&)\nquit\n");
  TmuxPane pane(dosinst_in_pane(dir, "-fINSTALL.SCR --trace trace.txt"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Bitte eine Taste")) << pane.capture();
  pane.keys("Enter");
  // Wait for the end of the run before reading its results; read earlier, the trace could lack its
  // last lines.
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(pane_exit_code(dir), 0) << dir.read("err.txt");
  EXPECT_EQ(dir.read("trace.txt"), "1 let a& = 7\n2 waitkey\n3 echo \"7\"\n4 quit\n");
}

}  // namespace
}  // namespace dosinst::test
