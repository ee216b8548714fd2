// Host messages that name the real cause of a failure: an unknown --video
// name lists the valid ones, and -fNAME whose file is there on the host
// under a name DOS cannot see says so.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(HostMessages, UnknownVideoNameListsTheValidOnes) {
  for (const char* value : {"egax", "vga+svga"}) {
    SCOPED_TRACE(value);
    const test::RunResult r = test::run_script("quit\n", "", {"--video", value});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(contains(r.err, "--video: unknown video adapter")) << r.err;
    EXPECT_TRUE(contains(r.err, "(vga vga-mono ega ega-colour ega-mono cga mda hercules none; two joined by +)")) << r.err;
  }
}

TEST(HostMessages, AScriptFileDosCannotSeeIsNamed) {
  struct Case {
    const char* name;
    const char* option;
    int exit_code;
    const char* err;  // part of standard error, "" for none at all
  };
  const Case cases[] = {
      {"a long host name", "-fsetup-long.scr", 10, "-fsetup-long.scr: the host file '"},
      {"a long name in a folder, slash form", "/fSUB\\zu-langer-name.scr", 10, "'zu-langer-name.scr' is no valid DOS 8.3 name"},
      {"a long folder name", "-fC:\\Lange Ordner\\A.SCR", 10, "'Lange Ordner' is no valid DOS 8.3 name"},
      {"a file that is not there", "-fNONE.SCR", 10, ""},
      {"a valid name in lower case", "-fok.scr", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir drive;
    drive.write("setup-long.scr", "quit\n");
    drive.write("SUB/zu-langer-name.scr", "quit\n");
    drive.write("Lange Ordner/A.SCR", "quit\n");
    drive.write("ok.scr", "quit\n");
    const test::RunResult r = test::run_script("quit\n", "", {c.option}, &drive);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    if (*c.err == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(contains(r.err, c.err)) << r.err;
      EXPECT_TRUE(contains(r.out, "ERROR: Can't open file")) << "the installer's own message stays";
    }
  }
}

}  // namespace
}  // namespace dosinst
