/*
 * Tests how lines of a start-up file are recognised, split, read and changed inside one string of
 * bytes. The free matching functions decide whether a line belongs to a name, and the EditBuffer
 * methods find, replace or insert lines by byte offset. The modified flag tells whether the bytes
 * were changed, so pure reads have to leave it alone.
 */
#include "files/edit_buffer.h"

#include <gtest/gtest.h>

namespace dosinst {
namespace {

// A buffer with its modified flag, as the start-up file commands hold it.
struct Buffer {
  explicit Buffer(std::string text) : bytes(std::move(text)) {}
  std::string bytes;
  bool modified = false;
  // Each call builds a new EditBuffer over the same two fields, so edits and the flag carry over
  // from one call to the next.
  EditBuffer edit() { return EditBuffer(bytes, modified); }
};

TEST(EditBufferMatch, ValueLines) {
  struct Case { const char* line; const char* name; bool match; };
  // Case and blanks before the name or around the equals sign do not matter, but the sign has to
  // follow the name. Blanks inside a name count, so two of them in "set  temp" do not match one.
  const Case cases[] = {
      {"FILES=30", "FILES", true},
      {"files = 30", "FILES", true},
      {"  \tFiles\t=30", "files", true},
      {"FILESHIGH=4", "FILES", false},
      {"FILES 30", "FILES", false},
      {"FILE=30", "FILES", false},
      {"set temp = C:\\TMP", "SET TEMP", true},
      {"set  temp=C:\\TMP", "SET TEMP", false},
      {"", "FILES", false},
  };
  for (const Case& c : cases) EXPECT_EQ(value_line_matches(c.line, c.name), c.match) << c.line;
}

TEST(EditBufferMatch, ProgramLines) {
  struct Case { const char* line; const char* name; bool match; };
  const Case cases[] = {
      {"C:\\DOS\\MOUSE.COM /Y", "MOUSE", true},
      {"LH /L:1 MOUSE.COM", "mouse", true},
      {"loadhigh -s /L:1,2 c:\\dos\\mouse.exe", "MOUSE", true},
      {"  mouse", "MOUSE", true},
      {"MOUSEX.COM", "MOUSE", false},
      {"LHMOUSE.COM", "MOUSE", false},
      {"REM MOUSE.COM", "MOUSE", false},
      {"SET BLASTER=A220 I5", "SET BLASTER", true},
      {"set blaster=A220", "SET BLASTER", true},
      {"SET BLASTER =A220", "SET BLASTER", false},
      {"SET BLASTERX=1", "SET BLASTER", false},
      // The token is cut to 29 characters before it is compared.
      {"C:\\DOS\\ABCDEFGHIJKLMNOPQRSTUVWXYZ.EXE", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
      {"C:\\DOS\\ABCDEFGHIJKLMNOPQRSTUVWXYZ.EXE", "ABCDEFGHIJKLMNOPQRSTUV", true},
  };
  for (const Case& c : cases) EXPECT_EQ(program_line_matches(c.line, c.name), c.match) << c.line;
}

TEST(EditBufferMatch, ProgramLineParts) {
  struct Case { const char* line; const char* name; const char* part1; const char* part2; };
  // part1 keeps everything up to the end of the name, with any LH and leading blanks. Exactly one
  // separator, a blank or the equals sign, belongs to neither part, so the second of two blanks
  // stays in part2.
  const Case cases[] = {
      {"LH /L:1 C:\\DOS\\MOUSE.COM /Y", "MOUSE", "LH /L:1 C:\\DOS\\MOUSE.COM", "/Y"},
      {"C:\\DOS\\MOUSE.COM", "MOUSE", "C:\\DOS\\MOUSE.COM", ""},
      {"C:\\DOS\\MOUSE.COM ", "MOUSE", "C:\\DOS\\MOUSE.COM", ""},
      {"  MOUSE  /Y", "MOUSE", "  MOUSE", " /Y"},
      {"SET BLASTER=A220 I5", "SET BLASTER", "SET BLASTER", "A220 I5"},
      {"SET BLASTER", "SET BLASTER", "SET BLASTER", ""},
  };
  for (const Case& c : cases) {
    const ProgramParts p = split_program_line(c.line, c.name);
    EXPECT_EQ(p.part1, c.part1) << c.line;
    EXPECT_EQ(p.part2, c.part2) << c.line;
  }
}

TEST(EditBufferPrimitives, DeleteRemovesAtMostTwoLineEndCharacters) {
  struct Case { const char* before; size_t pos; const char* after; };
  // pos is the offset of the line's first character: in the first case A, CR and LF come before B,
  // so it is 3. The line end before the deleted line stays, as the fourth case shows.
  const Case cases[] = {
      {"A\r\nB\r\nC", 3, "A\r\nC"},
      {"A\nB\n\nC", 2, "A\nC"},        // a Unix empty line goes with it
      {"A\r\nB\r\n\r\nC", 3, "A\r\n\r\nC"},
      {"A\r\nB", 3, "A\r\n"},
      {"ONLY", 0, ""},
  };
  for (const Case& c : cases) {
    Buffer b(c.before);
    b.edit().delete_line(c.pos);
    EXPECT_EQ(b.bytes, c.after) << c.before;
    EXPECT_TRUE(b.modified);
  }
}

TEST(EditBufferPrimitives, InsertPutsTheLineOnItsOwnLine) {
  struct Case { const char* before; size_t pos; const char* after; };
  // The inserted line gets its own CR LF. One more goes in front only when the text before pos
  // does not end a line, as after the lone A.
  const Case cases[] = {
      {"", 0, "NEW\r\n"},
      {"A\r\n", 3, "A\r\nNEW\r\n"},
      {"A", 1, "A\r\nNEW\r\n"},  // last line without line end
      {"A\r\nB", 0, "NEW\r\nA\r\nB"},
  };
  for (const Case& c : cases) {
    Buffer b(c.before);
    b.edit().insert_line(c.pos, "NEW");
    EXPECT_EQ(b.bytes, c.after) << c.before;
  }
}

TEST(EditBufferPrimitives, ReadingSkipsEmptyLines) {
  Buffer b("\r\n\r\nFIRST\n\n\rSECOND");
  size_t pos = 0;
  std::string line;
  ASSERT_TRUE(b.edit().read_line(pos, line));
  EXPECT_EQ(line, "FIRST");
  // Four line-end characters and FIRST take offsets 0 to 8, and the three line-end characters
  // after it are skipped too, so pos stands on the S of SECOND.
  EXPECT_EQ(pos, 12u);
  ASSERT_TRUE(b.edit().read_line(pos, line));
  EXPECT_EQ(line, "SECOND");
  EXPECT_FALSE(b.edit().read_line(pos, line));
}

TEST(EditBufferValues, GetValue) {
  Buffer b("REM\r\n   set temp = C:\\TMP   \r\nFILES=30\r\nfiles=99\r\n");
  EXPECT_EQ(b.edit().get_value("SET TEMP"), "C:\\TMP");
  EXPECT_EQ(b.edit().get_value("FILES"), "30");  // only the first match counts
  // A missing name gives an empty string, not an error.
  EXPECT_EQ(b.edit().get_value("BUFFERS"), "");
  EXPECT_FALSE(b.modified);
}

TEST(EditBufferValues, SetValue) {
  struct Case { const char* before; bool top; const char* after; };
  // A match is replaced by the name as passed in, so files becomes FILES, and it always ends in CR
  // LF. The top flag decides where a line goes that was not found, first or last. Empty lines and
  // the other lines keep their bytes.
  const Case cases[] = {
      {"DOS=HIGH\r\nfiles=30\r\nBUFFERS=20\r\n", false, "DOS=HIGH\r\nFILES=40\r\nBUFFERS=20\r\n"},
      {"files=30\r\nfiles=31\r\n", false, "FILES=40\r\nfiles=31\r\n"},
      {"DOS=HIGH\r\n", false, "DOS=HIGH\r\nFILES=40\r\n"},
      {"DOS=HIGH\r\n", true, "FILES=40\r\nDOS=HIGH\r\n"},
      {"DOS=HIGH", false, "DOS=HIGH\r\nFILES=40\r\n"},
      {"\r\n\r\nfiles=30\r\nX=1", false, "\r\n\r\nFILES=40\r\nX=1"},
      {"files=30", false, "FILES=40\r\n"},
  };
  for (const Case& c : cases) {
    Buffer b(c.before);
    b.edit().set_value(c.top, "FILES", "40");
    EXPECT_EQ(b.bytes, c.after) << c.before;
    EXPECT_TRUE(b.modified);
  }
}

TEST(EditBufferPrograms, SetProgramRewritesInPlace) {
  Buffer b("@ECHO OFF\r\nLH /L:1 C:\\DOS\\MOUSE.COM /Y\r\nPROMPT $P$G\r\n");
  const ProgramParts p = b.edit().get_program("MOUSE");
  // part1 carries the LH prefix and the path back unchanged, so only the arguments grow.
  b.edit().set_program(false, "MOUSE", p.part1, p.part2 + " /S");
  EXPECT_EQ(b.bytes, "@ECHO OFF\r\nLH /L:1 C:\\DOS\\MOUSE.COM /Y /S\r\nPROMPT $P$G\r\n");
  b.edit().set_program(true, "SET BLASTER", "SET BLASTER", "A220");
  // SET BLASTER=A220 has 16 characters and CR LF makes 18. A SET name is joined with an equals
  // sign, other programs with a blank.
  EXPECT_EQ(b.bytes.substr(0, 18), "SET BLASTER=A220\r\n");
  b.edit().set_program(false, "DOSKEY", "C:\\DOS\\DOSKEY", "");
  // The blank is written even when part2 is empty: 13 characters, the blank and CR LF make 16.
  EXPECT_EQ(b.bytes.substr(b.bytes.size() - 16), "C:\\DOS\\DOSKEY \r\n");
  EXPECT_EQ(b.edit().get_program("NOTHERE").part1, "");
}

TEST(EditBufferPath, AddPath) {
  struct Case { const char* before; const char* after; };
  // Entries are compared without case and surrounding blanks, but a trailing backslash makes a
  // different entry. A new line goes after the last path line and builds on %PATH%. With no such
  // line it goes to the top without %PATH%, and the form PATH= is not taken as one here.
  const Case cases[] = {
      {"PATH C:\\DOS;c:\\game\r\n", "PATH C:\\DOS;c:\\game\r\n"},
      {"set   path= C:\\DOS ; C:\\GAME  \r\n", "set   path= C:\\DOS ; C:\\GAME  \r\n"},
      {"PATH C:\\DOS\r\nECHO X\r\n", "PATH C:\\DOS\r\nSET PATH=%PATH%;C:\\GAME\r\nECHO X\r\n"},
      {"ECHO X\r\n", "SET PATH=C:\\GAME\r\nECHO X\r\n"},
      {"PATH=C:\\DOS\r\n", "SET PATH=C:\\GAME\r\nPATH=C:\\DOS\r\n"},
      {"", "SET PATH=C:\\GAME\r\n"},
      {"PATH C:\\GAME\\\r\n", "PATH C:\\GAME\\\r\nSET PATH=%PATH%;C:\\GAME\r\n"},
      {"PATH C:\\DOS", "PATH C:\\DOS\r\nSET PATH=%PATH%;C:\\GAME\r\n"},
      {"PATH A\r\nECHO\r\nSET PATH=%PATH%;B\r\nREM\r\n",
       "PATH A\r\nECHO\r\nSET PATH=%PATH%;B\r\nSET PATH=%PATH%;C:\\GAME\r\nREM\r\n"},
  };
  for (const Case& c : cases) {
    Buffer b(c.before);
    b.edit().add_path("C:\\GAME");
    EXPECT_EQ(b.bytes, c.after) << c.before;
    // The conversion to std::string makes this compare the texts and not two pointers. An entry
    // that is already present has to leave the flag unset.
    EXPECT_EQ(b.modified, std::string(c.before) != c.after) << c.before;
  }
}

}  // namespace
}  // namespace dosinst
