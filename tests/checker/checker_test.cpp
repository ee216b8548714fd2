// dosinst --check: one small script per finding, the exact lines it
// writes and its exit code; where findings point (the file's own line and
// column); and the script as the start-up reads it (file, size limit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

// Runs scripts through `--check` in a temporary directory that serves as drive C: and compares the
// findings, the exit code and the error output. The table test sends each script through check(),
// which hands back a Checked, and expects exactly the listed lines, so a surplus finding fails as
// surely as a missing one. Findings arrive on standard output, while a script that cannot be
// opened is reported on standard error with an exit code of its own. The other tests cover
// recovery after an error, the line and size limits, and that checking leaves the drive unchanged.
struct Checked {
  int exit_code;
  std::string out;
  std::string err;
};

// The directory lives only as long as this call, so the result is returned as copies of the text
// rather than as anything tied to the drive. The name follows -f without a space and comes back as
// the prefix of each finding, which is why the expected lines begin with T.SCR.
Checked check(const std::string& script, const std::string& name = "T.SCR") {
  TempDir c;
  c.write(name, script);
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "--check", "-f" + name});
  return {r.exit_code, r.out, r.err};
}

// An empty findings string means the script must pass without output. The script is a std::string
// because some cases are assembled at run time, by repetition or by a lambda.
struct FindingCase {
  const char* what;
  std::string script;
  std::string findings;  // the lines written, each "T.SCR:LINE:COL: ..."
};

// Lines and columns both count from 1, and the column is where the offending word or literal
// starts, not the statement: in "let a = 5" the 5 is the ninth character, hence 1:9. Findings
// about a whole block, such as a missing endif, point at the word that opened it.
TEST(Check, OneScriptPerFinding) {
  const std::string p = "T.SCR:";
  // Each script is built to trigger its one finding and nothing else. A label added to a case
  // therefore has to be named by a jump, and a variable that is read has to be set, or a further
  // warning line breaks the exact comparison.
  const FindingCase cases[] = {
      // errors: what a run would stop on
      {"unknown command", "let a = 'x'\n\n  mgs 'hallo'\nquit\n", p + "3:3: error: unknown command 'mgs'\n"},
      {"keyword that is no command", "quit then\n", p + "1:6: error: 'then' is not a command\n"},
      {"no command at all", "(\nquit\n", p + "1:1: error: command expected, found '('\n"},
      {"string without its closing quote", "echo \"hallo\nquit\n", p + "1:6: error: string without its closing quote\n"},
      {"goto a missing label", "goto 'weg'\nquit\n", p + "1:6: error: goto names label 'weg', which does not exist\n"},
      {"gosub a missing label", "gosub \"weg\" quit\n", p + "1:7: error: gosub names label 'weg', which does not exist\n"},
      {"msgopt names a missing label", "msg 't' msgopt 'a' 'b' weg endmsg\nquit\n",
       p + "1:24: error: msgopt names label 'weg', which does not exist\n"},
      {"menu entry names a missing label", "menu 't' 'a' 'eins' weg endmenu\nquit\n",
       p + "1:21: error: menu entry names label 'weg', which does not exist\n"},
      {"sethelp names a missing label", "sethelp 'hilfe'\nquit\n",
       p + "1:9: error: sethelp names label 'hilfe', which does not exist\n"},
      {"hotkey names a missing label", "hotkey 60 0 'f2'\nquit\n",
       p + "1:13: error: hotkey names label 'f2', which does not exist\n"},
      {"if without endif", "if 1 then\nquit\n", p + "1:1: error: 'if' without 'endif'\n"},
      {"endif without if", "endif\nquit\n", p + "1:1: error: 'endif' without 'if'\n"},
      {"else without if", "else\nquit\n", p + "1:1: error: 'else' without 'if'\n"},
      {"while without endwhile", "while 0\nquit\n", p + "1:1: error: 'while' without 'endwhile'\n"},
      {"endwhile without while", "quit\nendwhile\n", p + "2:1: error: 'endwhile' without 'while'\n"},
      {"repeat without until", "repeat\nquit\n", p + "1:1: error: 'repeat' without 'until'\n"},
      {"until without repeat", "until 1\nquit\n", p + "1:1: error: 'until' without 'repeat'\n"},
      {"msg without endmsg", "msg 't' 'text'\nquit\n", p + "2:1: error: 'endmsg' expected, found 'quit'\n"},
      {"menu without endmenu", "menu 't'\nquit\n", p + "2:1: error: 'endmenu' expected, found 'quit'\n"},
      {"mask without endmask", "mask 't' 10 5\n button 1 1 'ok'\nquit\n", p + "3:1: error: 'endmask' expected, found 'quit'\n"},
      {"number literal into a string variable", "let a = 5\nquit\n",
       p + "1:9: error: number literal stored in the string variable 'a' (use str())\n"},
      {"string literal into a numeric variable", "let a& = 'x'\nquit\n",
       p + "1:10: error: string literal stored in the numeric variable 'a&'\n"},
      {"51 variables with FDD", [] {
         std::string s;
         for (int i = 0; i < 50; ++i) s += "let v" + std::to_string(i) + " = 'x'\n";
         return s + "quit\n";
       }(),
       p + "50:5: error: more than 50 variables: 'v49' is the 51st (FDD and the variables commands set count too)\n"},
      {"msg with nine options", [] {
         // Each option is a key, a button text and a label. All nine share the label l, which is
         // defined below, so the number of options is the only thing to report.
         std::string s = "msg 't' msgopt";
         for (int i = 0; i < 9; ++i) s += " 'k' 'b' l";
         return s + " endmsg\n:l\nquit\n";
       }(),
       p + "1:1: error: msg with 9 options; at most 8\n"},
      {"menu with 21 entries", [] {
         std::string s = "menu 't'";
         for (int i = 0; i < 21; ++i) s += "\n 'k' 'eintrag' l";
         return s + "\nendmenu\n:l\nquit\n";
       }(),
       p + "1:1: error: menu with 21 entries; at most 20\n"},
      {"a value longer than a variable holds", "let a = '" + std::string(100, 'x') + "' + '" + std::string(28, 'y') + "'\nquit\n",
       p + "1:9: error: value of 128 characters for 'a', which holds 127\n"},
      {"copy with one name", "copy 'A.TXT'\nquit\n", p + "1:1: error: copy needs a source and a target\n"},
      {"mask no button can end", "mask 't' 10 5\n button 1 1 'x' 0\nendmask\nquit\n",
       p + "1:1: error: mask without a button that ends it\n"},
      {"a string where a number belongs", "echowin 1 2 'drei' 4\nquit\n",
       p + "1:13: error: number expression expected, found '\"drei\"'\n"},
      // warnings: the run goes on, probably not as meant
      {"label defined twice", "goto 'a'\n:a\nquit\n:A\nquit\n",
       p + "4:1: warning: label 'A' is defined twice; the first, in line 2, wins\n"},
      {"label no jump names", "quit\n:weg\nquit\n", p + "2:1: warning: label 'weg' is never named by a jump\n"},
      {"string literal cut at 127", "echo '" + std::string(130, 'x') + "'\nquit\n",
       p + "1:6: warning: string of 130 characters cut to 127\n"},
      {"text cut at 127", "echo '" + std::string(100, 'x') + "' + '" + std::string(30, 'y') + "'\nquit\n",
       p + "1:6: warning: text of 130 characters cut to 127\n"},
      {"name cut at 127", "let " + std::string(130, 'n') + " = 'x'\nquit\n", p + "1:5: warning: name cut to 127 characters\n"},
      {"malformed field template", "mask 't' 20 5\n field 1 1 'V' 10 '10Q'\n button 1 3 'ok'\nendmask\nquit\n",
       p + "2:19: warning: field template '10Q': 'Q' names no class\n"},
      {"variable read but never set", "echo dir\nquit\n", p + "1:6: warning: variable 'dir' is read but never set\n"},
      // no finding
      {"error and log labels need no jump", "md 'X'\nquit\n:ErrMkDir\nreturn\n:LogMkDir\nreturn\n", ""},
      {"labels of help, hot keys and menus count as named",
       "sethelp 'h'\nhotkey 60 0 'k'\nmenu 't' 'a' 'eins' m 'b' 'zwei' return endmenu\nquit\n:h\nreturn\n:k\nreturn\n:m\nreturn\n", ""},
      {"variables commands set are set", "gethd\necho hd\nmask 't' 10 5\n button 1 1 'ok'\nendmask\nif MaskRet& = 1 then quit endif\nquit\n", ""},
      {"FDD is set by the start-up", "echo FDD\nquit\n", ""},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Checked r = check(c.script);
    EXPECT_EQ(r.out, c.findings);
    // The expected exit code is derived from the expected text: one error line makes it 1, while
    // warnings alone, like no finding at all, leave it 0. The colons around the word keep a
    // mention of "error" inside a message from counting.
    const bool has_error = c.findings.find(": error: ") != std::string::npos;
    EXPECT_EQ(r.exit_code, has_error ? 1 : 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST(Check, FindingsInFileOrderAfterRecovering) {
  // After an error the reader goes on at the next command.
  const Checked r = check("mgs 'a' 'b'\n\ncopy 'X'\n\tgoto 'nie'\nquit\n");
  EXPECT_EQ(r.out,
            "T.SCR:1:1: error: unknown command 'mgs'\n"
            "T.SCR:3:1: error: copy needs a source and a target\n"
            "T.SCR:4:7: error: goto names label 'nie', which does not exist\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST(Check, LimitsAsTheStartUpCountsThem) {
  std::string lines;
  // Each of these lines is nine bytes long including its newline, so substr(9) below drops exactly
  // one of them and leaves 998.
  for (int i = 0; i < 999; ++i) lines += "echo 'x'\n";
  // Empty lines are not numbered, so they do not count.
  EXPECT_EQ(check("\n" + std::string("echo 'x'\n\n") + lines.substr(9) + "quit\n").out,
            "T.SCR:1001:1: error: more than 999 lines (empty lines do not count)\n");
  // 998 echo lines and quit make 999, the most allowed; the blank lines between them must not push
  // the count over.
  const Checked ok = check(lines.substr(9) + "\n\n\nquit\n");
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.exit_code, 0);

  // The first six bytes, 19993 letters and the closing newline add up to exactly 20000, the
  // largest size accepted. The filler is a comment, so its length draws no warning about cut text.
  const std::string big = "quit\n;" + std::string(20000 - 7, 'x') + "\n";
  EXPECT_EQ(check(big).out, "");
  // One byte more, 20001 in all, has to be refused. The size finding concerns the file as a whole
  // and is placed at 1:1.
  const Checked large = check(big + "x");
  EXPECT_EQ(large.out, "T.SCR:1:1: error: script too large (a script file holds at most 20000 bytes)\n");
  EXPECT_EQ(large.exit_code, 1);
}

// Exit code 2 keeps "could not be checked" apart from 1, "checked and found wrong". Standard
// output stays empty, so a caller reading findings from it never meets this message.
TEST(Check, ScriptThatCannotBeReadIsAHostError) {
  TempDir c;
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "--check", "-fNONE.SCR"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "dosinst: --check: ERROR: Can't open file NONE.SCR.\n");
}

// Run for real, this script would make a directory and a file. It has no findings, so the missing
// NEU and OUT.TXT cannot be put down to an early stop at an error.
TEST(Check, NothingRuns) {
  TempDir c;
  c.write("T.SCR", "md 'C:\\NEU'\nfileopen 1 'C:\\OUT.TXT'\nquit\n");
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "--check", "-fT.SCR"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(c.exists("NEU"));
  EXPECT_FALSE(c.exists("OUT.TXT"));
}

}  // namespace
}  // namespace dosinst::test
