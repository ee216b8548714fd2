// The journal's lines read back: escaping of odd host paths, a line cut
// off by a killed run, the first state that counts, what the run left
// (unknown once a change began after the last completion), and the lines
// that are refused.
#include <gtest/gtest.h>

#include <string>

#include "journal/journal_format.h"

namespace dosinst {
namespace {

const std::string HEAD = "dosinst-journal\t1\ndrive\tC\t/c\n";
const std::string SHA(64, 'a');

TEST(JournalFormat, FieldsSurviveTabsLineEndsAndPerCentSigns) {
  const std::string odd = "/host/a\tb\nc%41\r";
  const std::string line = journal_line({"change", "create", "C:\\A.TXT", odd});
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(journal_fields(line.substr(0, line.size() - 1)),
            (std::vector<std::string>{"change", "create", "C:\\A.TXT", odd}));
}

TEST(JournalFormat, FirstStatesAndWhatTheRunLeft) {
  const std::string text = HEAD +
                           "first\tC:\\NEU.TXT\tabsent\n"
                           "change\tcreate\tC:\\NEU.TXT\t/c/NEU.TXT\n"
                           "done\tC:\\NEU.TXT\tfile\t5\t" + SHA + "\n"
                           "first\tC:\\ALT.TXT\tfile\t000001\t21\t640\t0\t0\t946684800\t5\n"
                           "change\twrite\tC:\\ALT.TXT\t/c/ALT.TXT\n"
                           "done\tC:\\ALT.TXT\tfile\t3\t" + SHA + "\n"
                           "first\tC:\\ALT.TXT\tabsent\n"  // a second first line does not count
                           "change\tremove\tC:\\ALT.TXT\t/c/ALT.TXT\n"  // begun, never completed
                           "change\trun\tC:\\P.EXE\t/c/P.EXE\n"
                           "done\tC:\\NEU.TXT\tabs";  // cut off by a kill
  JournalContents j;
  std::string error;
  ASSERT_TRUE(parse_journal(text, j, error)) << error;
  ASSERT_EQ(j.drives.size(), 1u);
  EXPECT_EQ(j.drives[0].letter, 'C');
  EXPECT_EQ(j.drives[0].host_dir, "/c");
  ASSERT_EQ(j.paths.size(), 2u);
  const JournalPath& neu = j.paths[0];
  EXPECT_EQ(neu.first.kind, EntryState::Kind::absent);
  ASSERT_TRUE(neu.left);
  EXPECT_EQ(neu.left->kind, EntryState::Kind::file);
  EXPECT_EQ(neu.left->size, 5u);
  EXPECT_EQ(neu.last_change, 4u);
  const JournalPath& alt = j.paths[1];
  EXPECT_EQ(alt.first.kind, EntryState::Kind::file);
  EXPECT_EQ(alt.first.backup, "000001");
  EXPECT_EQ(alt.first.metadata.attr, 0x21);
  EXPECT_EQ(alt.first.metadata.mode, 0640u);
  EXPECT_EQ(alt.first.metadata.mtime_sec, 946684800);
  EXPECT_EQ(alt.first.metadata.mtime_nsec, 5);
  EXPECT_FALSE(alt.left);  // the removal began after the last completion
  EXPECT_EQ(alt.last_change, 10u);
  ASSERT_EQ(j.programs.size(), 1u);
  EXPECT_EQ(j.programs[0].dos_path, "C:\\P.EXE");
}

TEST(JournalFormat, RefusedLines) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "the journal is empty"},
      {"something else\t1\n", "journal line 1: not a dosinst journal"},
      {HEAD + "first\tC:\\A\tfile\t../../x\t00\t644\t0\t0\t0\t0\n", "journal line 3: bad first state"},
      {HEAD + "first\tC:\\A\tfile\t000001\t00\t999\t0\t0\t0\t0\n", "journal line 3: bad first state"},
      {HEAD + "first\tC:\\A\tfile\t000001\t00\t644\t0\t0\t0\n", "journal line 3: bad first state"},
      {HEAD + "change\tcreate\tC:\\A\t/c/A\n", "journal line 3: a change of C:\\A without its first state"},
      {HEAD + "first\tC:\\A\tabsent\ndone\tC:\\A\tfile\t1\tshort\n", "journal line 4: bad done line"},
      {HEAD + "drive\tc\t/x\n", "journal line 3: bad drive line"},
      {HEAD + "what\n", "journal line 3: unknown line 'what'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JournalContents j;
    std::string error;
    EXPECT_FALSE(parse_journal(c.text, j, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace dosinst
