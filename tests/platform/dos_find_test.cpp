/*
 * Runs DOS file searches over temporary host folders and checks which entries come back, in what
 * order and with what attributes. A search starts with find_first, which takes a pattern and an
 * attribute mask, and goes on with find_next on the same FindData until an error code ends it;
 * find_all in the fixture runs that loop and collects the names. The FindData carries both the
 * entry found and the place in the search.
 */
#include <gtest/gtest.h>

#include "dos_fixture.h"

namespace dosinst::test {
namespace {

// set_attr can succeed on a host that does not keep the HIDDEN bit, so only reading it back tells.
// The probe file is removed again to keep it out of later listings.
bool hidden_supported(DosFixture& f) {
  f.c.write("PROBE.TXT", "");
  f.dos->set_attr("C:\\PROBE.TXT", dosattr::HIDDEN);
  uint16_t a = 0;
  f.dos->get_attr("C:\\PROBE.TXT", a);
  f.dos->set_attr("C:\\PROBE.TXT", 0);
  f.dos->unlink("C:\\PROBE.TXT");
  return a & dosattr::HIDDEN;
}

TEST(DosFind, EntriesComeInByteOrderOfTheirDosNames) {
  DosFixture f;
  for (const char* n : {"zeta.txt", "Alpha.txt", "beta.TXT", "_under.txt", "9nine.txt", "B2.txt"}) f.c.write(n, "x");
  // Sorting uses the upper-case names, where _ (0x5F) follows Z (0x5A); in lower case it would
  // come before zeta.txt. B2 precedes BETA because digits sort before letters.
  EXPECT_EQ(f.find_all("C:\\*.TXT", 0x21),
            (std::vector<std::string>{"9NINE.TXT", "ALPHA.TXT", "B2.TXT", "BETA.TXT", "ZETA.TXT", "_UNDER.TXT"}));
}

TEST(DosFind, CaseTwinsAppearOnce) {
  DosFixture f;
  // The two contents differ in length, 8 bytes against 2, so the size tells which twin was found.
  f.c.write("b.txt", "lower, 5");
  f.c.write("B.TXT", "up");
  FindData d;
  ASSERT_EQ(f.dos->find_first("C:\\*.*", 0x21, d), 0);
  EXPECT_EQ(d.name, "B.TXT");
  EXPECT_EQ(d.size, 2u);  // the upper-case one sorts first and is the one seen
  EXPECT_EQ(f.dos->find_next(d), doserr::NO_MORE_FILES);
}

struct AttrCase {
  uint8_t search;
  std::vector<std::string> names;
};

TEST(DosFind, AttributesFilterAsDosDoes) {
  DosFixture f;
  f.c.mkdir("SUB/INNER");
  f.c.write("SUB/PLAIN.TXT", "p");
  f.c.write("SUB/RO.TXT", "r");
  f.c.write("SUB/HID.TXT", "h");
  f.c.write("SUB/SYS.TXT", "s");
  ASSERT_EQ(f.dos->set_attr("C:\\SUB\\RO.TXT", dosattr::READ_ONLY), 0);
  bool hidden = hidden_supported(f);
  f.dos->set_attr("C:\\SUB\\HID.TXT", dosattr::HIDDEN);
  // ARCHIVE is part of the mask 0x21, but SYS.TXT stays out of that search because its SYSTEM bit
  // is not.
  f.dos->set_attr("C:\\SUB\\SYS.TXT", dosattr::SYSTEM | dosattr::ARCHIVE);
  std::vector<AttrCase> cases;
  if (hidden) {
    cases = {
        {0x21, {"PLAIN.TXT", "RO.TXT"}},
        {0x00, {"PLAIN.TXT", "RO.TXT"}},
        {0x10, {".", "..", "INNER", "PLAIN.TXT", "RO.TXT"}},
        {0x27, {"HID.TXT", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
        {0x37, {".", "..", "HID.TXT", "INNER", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
        {0x08, {}},  // a volume label exists only in the root
    };
  } else {
    // Without stored bits HID.TXT and SYS.TXT are plain files and show up under both masks.
    cases = {
        {0x21, {"HID.TXT", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
        {0x10, {".", "..", "HID.TXT", "INNER", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
    };
  }
  for (const auto& c : cases) EXPECT_EQ(f.find_all("C:\\SUB\\*.*", c.search), c.names) << int(c.search);
}

TEST(DosFind, ReportsAttributesSizesAndDates) {
  DosFixture f;
  f.c.write("FIVE.BIN", "12345");
  f.c.mkdir("DIR");
  FindData d;
  ASSERT_EQ(f.dos->find_first("C:\\FIVE.BIN", 0x21, d), 0);
  EXPECT_EQ(d.size, 5u);
  EXPECT_EQ(d.attr, 0);
  // The upper 7 bits count years from 1980, so 40 is 2020; the 4 bits above the day hold the
  // month.
  EXPECT_GE(d.date >> 9, 40);  // written now, so well after 2020
  EXPECT_GE((d.date >> 5) & 15, 1);
  ASSERT_EQ(f.dos->find_first("C:\\DIR", 0x10, d), 0);
  EXPECT_EQ(d.attr, dosattr::DIRECTORY);
  EXPECT_EQ(f.dos->find_first("C:\\DIR", 0x21, d), doserr::FILE_NOT_FOUND);
}

TEST(DosFind, DotsOnlyInSubdirectories) {
  DosFixture f;
  f.c.mkdir("SUB");
  EXPECT_EQ(f.find_all("C:\\*.*", 0x10), std::vector<std::string>{"SUB"});
  EXPECT_EQ(f.find_all("C:\\SUB\\*.*", 0x10), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(f.find_all("C:\\SUB\\*", 0x10), (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(f.find_all("C:\\SUB\\*.*", 0x21).empty());
}

TEST(DosFind, PatternsAndMissingPlaces) {
  DosFixture f;
  f.c.write("README", "x");
  f.c.write("README.TXT", "x");
  f.c.write("READ.ME", "x");
  // A pattern without a dot matches only names without an extension, so * finds README but not
  // README.TXT or READ.ME.
  EXPECT_EQ(f.find_all("C:\\*", 0x21), std::vector<std::string>{"README"});
  EXPECT_EQ(f.find_all("C:\\READ*.*", 0x21), (std::vector<std::string>{"READ.ME", "README", "README.TXT"}));
  // The ? may match nothing at the end of the name part, since READ has only four letters.
  EXPECT_EQ(f.find_all("c:\\read?.me", 0x21), std::vector<std::string>{"READ.ME"});
  ASSERT_EQ(f.dos->chdir("C:\\"), 0);
  EXPECT_EQ(f.find_all("*.TXT", 0x21), std::vector<std::string>{"README.TXT"});
  FindData d;
  EXPECT_EQ(f.dos->find_first("C:\\*.XYZ", 0x21, d), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.dos->find_first("C:\\NODIR\\*.*", 0x21, d), doserr::PATH_NOT_FOUND);
  EXPECT_EQ(f.dos->find_first("Q:\\*.*", 0x21, d), doserr::INVALID_DRIVE);
}

TEST(DosFind, SearchStatesAreIndependent) {
  DosFixture f;
  f.c.write("A/1.TXT", "");
  f.c.write("A/2.TXT", "");
  f.c.write("B/3.TXT", "");
  FindData outer, inner;
  ASSERT_EQ(f.dos->find_first("C:\\A\\*.TXT", 0x21, outer), 0);
  ASSERT_EQ(f.dos->find_first("C:\\B\\*.TXT", 0x21, inner), 0);
  EXPECT_EQ(inner.name, "3.TXT");
  // The inner search went through a different folder in between, and outer still goes on with the
  // second entry of A.
  ASSERT_EQ(f.dos->find_next(outer), 0);
  EXPECT_EQ(outer.name, "2.TXT");
  EXPECT_EQ(f.dos->find_next(inner), doserr::NO_MORE_FILES);
}

struct LabelCase {
  const char* label;
  const char* found;  // nullptr: none
};

TEST(DosFind, VolumeLabelIsFoundWithItsAttributeOnly) {
  const LabelCase cases[] = {
      {"INSTALL", "INSTALL"},
      {"disk1", "DISK1"},
      {"INSTALLDISK", "INSTALLD.ISK"},  // reported with a dot after eight characters
      {"", nullptr},
  };
  for (const auto& c : cases) {
    DriveMapping cm;
    cm.label = c.label;
    DosFixture f({}, cm);
    f.c.write("FILE.TXT", "");
    FindData d;
    int rc = f.dos->find_first("C:\\*.*", dosattr::VOLUME, d);
    if (c.found) {
      ASSERT_EQ(rc, 0) << c.label;
      EXPECT_EQ(d.name, c.found);
      EXPECT_EQ(d.attr, dosattr::VOLUME);
      EXPECT_EQ(f.dos->find_next(d), doserr::NO_MORE_FILES);
    } else {
      EXPECT_EQ(rc, doserr::FILE_NOT_FOUND);
    }
    EXPECT_EQ(f.find_all("C:\\*.*", 0x27), std::vector<std::string>{"FILE.TXT"}) << "the label is no file";
  }
}

TEST(DosFind, EmptyFloppyFailsThroughTheCriticalHandler) {
  DosFixture f({mapped('A', "", DriveType::floppy)});
  FindData d;
  // Even a search for the label alone has to reach the disk.
  EXPECT_NE(f.dos->find_first("A:\\*.*", 0x08, d), 0);
  EXPECT_EQ(f.critical_errors, 1);
}

}  // namespace
}  // namespace dosinst::test
