/*
 * Checks how a target file name is put together from a source pattern, a found name and a target,
 * and how a path falls apart into drive, directory, name and extension. The naming rules are rows
 * of NameCase that run through one parameterised test; the splitting rules are a table inside a
 * plain test. Both work on strings alone, without an emulated machine.
 */
#include "files/name_builder.h"

#include <gtest/gtest.h>

#include "files/path_split.h"

namespace dosinst {
namespace {

// found is a bare name without a path; drive and directory of the expected result come from the
// target, or from source_pattern where the target has none.
struct NameCase {
  const char* source_pattern;
  const char* found;
  const char* target;
  const char* expected;
};

class NameBuilder : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameBuilder, MapsFoundNameThroughTarget) {
  const NameCase& c = GetParam();
  // The three inputs are added to the message because the generated test names tell the rows apart
  // only by an index.
  EXPECT_EQ(build_name(c.source_pattern, c.found, c.target), c.expected)
      << c.source_pattern << " + " << c.found << " -> " << c.target;
}

// Name and extension are mapped separately, and neither gets longer than its found counterpart.
// "A.TXT" to "C:\DEST": DEST is cut to one letter and the missing extension is taken over, giving
// "D.TXT". "X?Y?Z" on "AB" stops after two characters: X, then the found B. "NEW*" on "README"
// puts NEW over the first three letters and the star adds the remaining "DME".
INSTANTIATE_TEST_SUITE_P(
    Consequences, NameBuilder,
    ::testing::Values(
        // The source's own full name.
        NameCase{"A:\\*.TXT", "README.TXT", "*.*", "A:\\README.TXT"},
        NameCase{"A:\\DOCS\\R*.*", "README", "*.*", "A:\\DOCS\\README"},
        NameCase{"*.TXT", "README.TXT", "*.*", "README.TXT"},
        // A trailing backslash makes a directory: names are kept.
        NameCase{"A:\\*.TXT", "README.TXT", "C:\\DEST\\", "C:\\DEST\\README.TXT"},
        NameCase{"A:\\*.TXT", "A.TXT", "C:\\DEST\\", "C:\\DEST\\A.TXT"},
        // Without it the last part is a name pattern, cut to the found name.
        NameCase{"A:\\README.TXT", "README.TXT", "C:\\GAME", "C:\\GAME.TXT"},
        NameCase{"A:\\*.TXT", "README.TXT", "C:\\DEST", "C:\\DEST.TXT"},
        NameCase{"A:\\*.TXT", "A.TXT", "C:\\DEST", "C:\\D.TXT"},
        NameCase{"A:\\*.*", "A.TXT", "NEWNAME.TXT", "A:\\N.TXT"},
        NameCase{"A:\\*.*", "X.C", "*.BAK", "A:\\X.B"},
        NameCase{"A:\\*.*", "MAKEFILE", "*.BAK", "A:\\MAKEFILE"},
        // Question marks take the found character.
        NameCase{"A:\\*.*", "REPORT1.DOC", "??????2.*", "A:\\REPORT2.DOC"},
        NameCase{"A:\\*.*", "AB.DOC", "X?Y?Z.*", "A:\\XB.DOC"},
        // Literal characters before a star, then the rest of the found part.
        NameCase{"A:\\*.*", "README.TXT", "NEW*.OLD", "A:\\NEWDME.OLD"},
        // Drive and directory are chosen independently.
        NameCase{"A:\\SRC\\*.*", "F.DAT", "C:", "C:\\SRC\\F.DAT"},
        NameCase{"A:\\SRC\\*.*", "F.DAT", "\\OUT\\", "A:\\OUT\\F.DAT"},
        NameCase{"A:\\SRC\\*.*", "F.DAT", "B.DAT", "A:\\SRC\\B.DAT"},
        NameCase{"SRC\\*.*", "F.DAT", "C:", "C:SRC\\F.DAT"},
        // Forward slashes separate directories too.
        NameCase{"A:/SRC/*.*", "F.DAT", "*.*", "A:/SRC/F.DAT"}));

TEST(NameBuilderLimit, ResultIsCutTo127Characters) {
  // The directory alone has 3 + 130 + 1 = 134 characters, so the cut falls inside it and neither
  // its last backslash nor the file name survives.
  const std::string dir = "C:\\" + std::string(130, 'D') + "\\";
  const std::string name = build_name("A:\\*.*", "FILE.TXT", dir);
  EXPECT_EQ(name.size(), 127u);
  EXPECT_EQ(name, dir.substr(0, 127));
}

struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(PathSplit, SplitsLikeTheDosLibrary) {
  // The drive keeps its colon, the directory its last backslash and the extension its dot, so
  // joining the four parts gives the path again. Only the last dot starts the extension:
  // "FILE.X.Y" splits into "FILE.X" and ".Y".
  const SplitCase cases[] = {
      {"C:\\DOS\\MOUSE.COM", "C:", "\\DOS\\", "MOUSE", ".COM"},
      {"MOUSE", "", "", "MOUSE", ""},
      {"C:FILE.X.Y", "C:", "", "FILE.X", ".Y"},
      {"\\DIR\\", "", "\\DIR\\", "", ""},
      {"C:", "C:", "", "", ""},
      {"*.*", "", "", "*", ".*"},
  };
  for (const SplitCase& c : cases) {
    const PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
  // The result ends in a backslash or is empty, so a file name can be appended to it directly.
  EXPECT_EQ(directory_of("D:\\CFG\\SETUP.INI"), "D:\\CFG\\");
  EXPECT_EQ(directory_of("SETUP.INI"), "");
}

}  // namespace
}  // namespace dosinst
