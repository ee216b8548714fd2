/*
 * Calls the built-in functions from short scripts and compares the value stored in r& or r, or the
 * error line of a failed run. The text and number functions run from tables on a default Harness.
 * The disk, folder and search tests build their machine from a DiskMachine over scratch folders,
 * and the memory test sets a block chain by hand. Failing disk calls are tried both with an error
 * label in the script and without one.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace dosinst::test {
namespace {

struct StrCase {
  std::string call;
  std::string value;
};

class StringFunctions : public ::testing::TestWithParam<StrCase> {};

TEST_P(StringFunctions, Give) {
  Harness h;
  ASSERT_EQ(h.exec("let r = " + GetParam().call + " quit"), 0) << GetParam().call << " " << h.error_line;
  EXPECT_EQ(h.str("r"), GetParam().value) << GetParam().call;
}

// Positions in scopy count from 1, and those outside the text are dropped: start -5 with count 7
// covers -5 to 1, which leaves only 'a'. Case changes follow code page 437, so \x81 becomes \x9A
// while \xE1 stays. A name is cut to eight characters and an extension to the dot and three more;
// a dot in a folder name starts no extension.
INSTANTIATE_TEST_SUITE_P(
    Table, StringFunctions,
    ::testing::Values(
        StrCase{"scopy('Diskette', 5, 3)", "ett"}, StrCase{"scopy('abc', 0, 2)", "a"},
        StrCase{"scopy('abc', 3, 10)", "c"}, StrCase{"scopy('abc', 4, 1)", ""}, StrCase{"scopy('abc', 2, 0)", ""},
        StrCase{"scopy('abc', -5, 7)", "a"}, StrCase{"scopy('abc', 1, -1)", ""},
        StrCase{"upper('gr\x81n \xE1x')", "GR\x9AN \xE1X"}, StrCase{"lower('GR\x9AN \x8E\x99\xE1')", "gr\x81n \x84\x94\xE1"},
        StrCase{"str(0-42)", "-42"}, StrCase{"str(123456)", "123456"}, StrCase{"str(0-2147483647-1)", "-2147483648"},
        StrCase{"drive('  C:\\DIR\\SUB\\FILE.TXT')", "C:"}, StrCase{"path('C:\\DIR\\SUB\\FILE.TXT')", "\\DIR\\SUB\\"},
        StrCase{"name('C:\\DIR\\SUB\\FILE.TXT')", "FILE"}, StrCase{"ext('C:\\DIR\\SUB\\FILE.TXT')", ".TXT"},
        StrCase{"path('a/b/c.d')", "a/b/"}, StrCase{"name('LONGFILENAME.TEXT')", "LONGFILE"},
        StrCase{"ext('x.abcdef')", ".abc"}, StrCase{"drive('FILE')", ""}, StrCase{"path('FILE')", ""},
        StrCase{"ext('DIR.X\\FILE')", ""}, StrCase{"name('C:')", ""}, StrCase{"getenv('nothere')", ""}));

struct NumCase {
  std::string call;
  int32_t value;
};

class NumberFunctions : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumberFunctions, Give) {
  Harness h;
  ASSERT_EQ(h.exec("let r& = " + GetParam().call + " quit"), 0) << GetParam().call << " " << h.error_line;
  EXPECT_EQ(h.num("r&"), GetParam().value) << GetParam().call;
}

// strcmp compares unsigned bytes and minds letter case: 'a' (0x61) is above 'B' (0x42), and 0x81
// is above 'z' (0x7A). An empty search text is found at 1. The abs of the smallest number wraps
// back to itself.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFunctions,
    ::testing::Values(NumCase{"pos('AUTOEXEC.BAT', '.')", 9}, NumCase{"pos('abc', '')", 1}, NumCase{"pos('abc', 'd')", 0},
                      NumCase{"pos('abcabc', 'ca')", 3}, NumCase{"strcmp('a', 'B')", 1}, NumCase{"strcmp('abc', 'abc')", 0},
                      NumCase{"strcmp('ab', 'abc')", -1}, NumCase{"strcmp('\x81', 'z')", 1}, NumCase{"len('')", 0},
                      NumCase{"len(str(654321))", 6}, NumCase{"abs(0-5)", 5}, NumCase{"abs(0-2147483647-1)", INT32_MIN},
                      NumCase{"sign(0-9)", -1}, NumCase{"sign(0)", 0}, NumCase{"sign(17)", 1}));

TEST(Functions, MissingParenthesisOrComma) {
  struct Case {
    std::string script, line;
  };
  // Each script lacks one sign, and the token found in its place ends the run with 20.
  for (const Case& c : {Case{"let r& = len 'a' quit", "Zeile 1: RUNTIME: '(' expected"},
                        Case{"let r& = pos('a' 'b') quit", "Zeile 1: RUNTIME: ',' expected"},
                        Case{"let r = upper('a' quit", "Zeile 1: RUNTIME: ')' expected"},
                        Case{"let r& = memfree quit", "Zeile 1: RUNTIME: '(' expected"}}) {
    Harness h;
    EXPECT_EQ(h.exec(c.script), 20) << c.script;
    EXPECT_EQ(h.error_line, "dosinst: " + c.line);
  }
}

// A machine with C: on a scratch folder, A: a floppy without disk, B: a
// write-protected floppy, D: a writable one.
struct DiskMachine {
  // Declare a DiskMachine before the Harness that uses it, so that the folders outlive the machine
  // mapped onto them. Several machines can share one set of folders, since config builds a new
  // configuration at each call.
  ScratchDir c, b, d;
  MachineConfig config() const {
    MachineConfig m;
    m.dos.drives = {DriveMapping{'A', "", DriveType::floppy, "", false},
                    DriveMapping{'B', b.path(), DriveType::floppy, "", true},
                    DriveMapping{'C', c.path(), DriveType::hard_disk, "INSTALL", false},
                    DriveMapping{'D', d.path(), DriveType::floppy, "", false}};
    // DEBUGX is there so that a lookup of DEBUG must come back empty: a match on the beginning of
    // a name is not enough.
    m.dos.environment = {{"DEBUGX", "1"}, {"TARGET", "C:\\APPS"}};
    return m;
  }
};

TEST(Functions, DiskQueriesAndErrorLabels) {
  DiskMachine dm;
  {
    Harness h(dm.config());
    // Drives are numbered from 0 for A:, so 2 is C:.
    h.m.dos.set_current_drive(2);
    ASSERT_EQ(h.exec("let f& = diskfree('c:') let t& = disktotal('C:') let u& = diskused('C') quit"), 0) << h.error_line;
    // No absolute size is expected, only that the three figures agree with each other.
    EXPECT_GE(h.num("t&"), h.num("f&"));
    EXPECT_EQ(h.num("u&"), h.num("t&") - h.num("f&"));
  }
  {
    Harness h(dm.config());
    // With the label :ErrDiskFree in the script, a failure calls it like a subroutine, with the
    // argument in _p1. After return the let stores 0 over the earlier 5 and the script goes on to
    // 'after'. The label stands behind quit so that the normal path does not run into it.
    ASSERT_EQ(h.exec("let f& = 5 let f& = diskfree('Q:') let r = 'after' quit :ErrDiskFree let e = _p1 return"), 0);
    EXPECT_EQ(h.num("f&"), 0);
    EXPECT_EQ(h.str("e"), "Q:");
    EXPECT_EQ(h.str("r"), "after");
  }
  struct Case {
    std::string fn, message;
  };
  // Without an error label the same failure ends the run with 20.
  for (const Case& c : {Case{"diskfree", "RUNTIME: diskfree(Q:) failed"}, Case{"disktotal", "RUNTIME: disktotal(Q:) failed"},
                        Case{"diskused", "RUNTIME: diskused(Q:) failed"}}) {
    Harness h(dm.config());
    EXPECT_EQ(h.exec("let f& = " + c.fn + "('Q:') quit"), 20);
    EXPECT_EQ(h.error_line, "dosinst: N\xC3\xA4he Zeile 1: " + c.message);
  }
}

TEST(Functions, CurdirAndCurdrive) {
  DiskMachine dm;
  // Putting the file also creates the folder GAMES\X that chdir enters below.
  dm.c.put("GAMES/X/readme.txt", "x");
  Harness h(dm.config());
  ASSERT_EQ(h.m.dos.set_current_drive(2), 0);
  ASSERT_EQ(h.exec("let root = curdir('c') let d = curdrive() quit"), 0) << h.error_line;
  EXPECT_EQ(h.str("root"), "\\");
  EXPECT_EQ(h.str("d"), "C:");
  Harness g(dm.config());
  ASSERT_EQ(g.m.dos.set_current_drive(2), 0);
  ASSERT_EQ(g.m.dos.chdir("C:\\GAMES\\X"), 0);
  // The folder comes back with a closing backslash. The variable bad starts as 'x' to show that a
  // handled failure stores an empty string, and _p1 holds the argument as written, here without a
  // colon.
  ASSERT_EQ(g.exec("let dir = curdir('C:') let bad = 'x' let bad = curdir('Q') quit :ErrCurDir let p = _p1 return"), 0);
  EXPECT_EQ(g.str("dir"), "\\GAMES\\X\\");
  EXPECT_EQ(g.str("bad"), "");
  EXPECT_EQ(g.str("p"), "Q");
  Harness e(dm.config());
  EXPECT_EQ(e.exec("let bad = curdir('Q') quit"), 20);
  EXPECT_EQ(e.error_line, "dosinst: N\xC3\xA4he Zeile 1: RUNTIME: curdir(Q) failed");
}

TEST(Functions, FddtestLabelGetenv) {
  DiskMachine dm;
  Harness h(dm.config());
  // fddtest gives 0 for a drive without a disk, 1 for a write-protected disk and 2 for a writable
  // one.
  ASSERT_EQ(h.exec("let a& = fddtest('A:') let b& = fddtest('B:') let d& = fddtest('d:') let l = label('C') "
                   "let n = label('D') let t = getenv('target') let x = getenv('DEBUG') quit"),
            0)
      << h.error_line;
  EXPECT_EQ(h.num("a&"), 0);
  EXPECT_EQ(h.num("b&"), 1);
  EXPECT_EQ(h.num("d&"), 2);
  EXPECT_EQ(h.str("l"), "INSTALL");
  EXPECT_EQ(h.str("n"), "");
  EXPECT_EQ(h.str("t"), "C:\\APPS");
  EXPECT_EQ(h.str("x"), "");
}

TEST(Functions, SearchWithSubdirectories) {
  DiskMachine dm;
  dm.c.put("GAMES/DEEP/ER/TARGET.DAT", "1");
  dm.c.put("OTHER/TARGET.DAT", "2");
  dm.d.put("README.TXT", "3");
  Harness h(dm.config());
  // Folders are tried in list order and the first hit wins: c finds the file in OTHER although
  // GAMES holds one too. Only a folder with /S, in either case, is searched downward, so b stays
  // empty.
  ASSERT_EQ(h.exec("let a = search('D:\\;C:\\GAMES/S', 'target.dat') let b = search('C:\\GAMES', 'TARGET.DAT') "
                   "let c = search('C:\\OTHER;C:\\GAMES/s', 'TARGET.*') let d = search('C:\\;D:\\', 'readme.txt') quit"),
            0)
      << h.error_line;
  EXPECT_EQ(h.str("a"), "C:\\GAMES\\DEEP\\ER\\TARGET.DAT");
  EXPECT_EQ(h.str("b"), "");
  EXPECT_EQ(h.str("c"), "C:\\OTHER\\TARGET.DAT");
  EXPECT_EQ(h.str("d"), "D:\\README.TXT");
}

TEST(Functions, MemfreeOverTheChain) {
  Harness h;
  const uint16_t psp = h.m.dos.psp_segment();
  // Each block gives its kind, owner and size in paragraphs of 16 bytes; owner 0 means free. The
  // program's own block and the free one after it make 0x1800 paragraphs, more than the 0x1100
  // behind the foreign block, so the answer is 98304 bytes.
  h.m.dos.set_mcb_chain({McbBlock{'M', 8, 0x100}, McbBlock{'M', psp, 0x1000}, McbBlock{'M', 0, 0x800},
                         McbBlock{'M', 0x1234, 0x10}, McbBlock{'M', 0, 0x1000}, McbBlock{'Z', 0, 0x100}});
  ASSERT_EQ(h.exec("let m& = memfree() quit"), 0) << h.error_line;
  EXPECT_EQ(h.num("m&"), (0x1000 + 0x800) * 16);  // the foreign block splits the runs
  Harness broken;
  // A kind other than M or Z breaks the chain, and the run ends instead of giving a partial sum.
  broken.m.dos.set_mcb_chain({McbBlock{'M', 0, 0x100}, McbBlock{'X', 0, 0x100}});
  EXPECT_EQ(broken.exec("let m& = memfree() quit"), 20);
  EXPECT_EQ(broken.error_line, "dosinst: N\xC3\xA4he Zeile 1: RUNTIME: error in mcb chain");
}

}  // namespace
}  // namespace dosinst::test
