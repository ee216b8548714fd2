// --journal and --undo: runs that change a drive in every way a script can
// (the demo installer, an INI edit, ren, del, deltree, copy over a file,
// attributes) are undone, and the drive is as before, byte for byte with
// permission bits, owner, times and DOS attributes; a file changed since
// the run makes undo refuse; --dry-run changes nothing; an undo done again
// after an interruption completes; the journal refuses bad folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/host_main.h"
#include "demo/demo_fixture.h"
#include "host_tree.h"
#include "killed_run.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

using test::HostTree;
using test::TempDir;

struct UndoResult {
  int code = -1;
  std::string out, err;
};

UndoResult undo(const std::string& journal, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--undo", journal};
  args.insert(args.end(), extra.begin(), extra.end());
  std::ostringstream out, err;
  UndoResult r;
  r.code = host_main(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Gives a file metadata a run would not invent: an old time, odd
// permission bits, DOS attribute bits.
void age(const std::string& path, unsigned mode, int dos_bits) {
  const struct timespec times[2] = {{946684800, 123456789}, {946684800, 123456789}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  ::chmod(path.c_str(), mode);
  if (dos_bits >= 0) {
    const unsigned char b = static_cast<unsigned char>(dos_bits);
    ::setxattr(path.c_str(), "user.dosinst.attr", &b, 1, 0);
  }
}

TEST(Undo, TheDemoInstalledThenUndoneLeavesDriveCAsItWas) {
  test::DemoDrives d;
  age(d.disk.path() + "/AUTOEXEC.BAT", 0640, 0x20);  // archive
  age(d.disk.path() + "/CONFIG.SYS", 0444, 0x02);    // read-only and hidden
  const HostTree before = test::host_tree(d.disk.path());
  TempDir out;
  const std::string journal = out.path() + "/journal";
  const test::RunResult r = d.run("Enter Enter Enter Tab Enter Esc Enter", {"--journal", journal});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(d.disk.exists("STERNE/STERNE.DAT"));
  ASSERT_NE(d.disk.read("AUTOEXEC.BAT"), before.at("/AUTOEXEC.BAT").bytes);

  const UndoResult u = undo(journal);
  EXPECT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(test::host_tree(d.disk.path()), before);
  EXPECT_EQ(u.out,
            "remove C:\\STERNE\\START.BAT\n"
            "restore C:\\AUTOEXEC.BAT\n"
            "remove C:\\STERNE\\STERNE.DAT\n"
            "remove C:\\STERNE\\STERNE.BAT\n"
            "remove C:\\STERNE\\LIESMICH.TXT\n"
            "remove directory C:\\STERNE\n");
  // Done again, there is nothing left to do.
  const UndoResult again = undo(journal);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(test::host_tree(d.disk.path()), before);
}

// A drive C: with a bit of everything, its files given metadata of their own.
void seed(const TempDir& c) {
  c.write("SETUP.INI", "[Sound]\r\nPort=220\r\n[Video]\r\nMode=VGA\r\n");
  c.write("OLD.TXT", "old text\r\n");
  c.write("KEEP.TXT", "keep me\r\n");
  c.write("TREE/A.TXT", "a\r\n");
  c.write("TREE/SUB/B.TXT", "b\r\n");
  c.mkdir("TREE/EMPTY");
  c.write("SRC/NEW.TXT", "new text, longer than the old one\r\n");
  age(c.path() + "/SETUP.INI", 0600, 0x20);
  age(c.path() + "/OLD.TXT", 0640, 0x20);
  age(c.path() + "/KEEP.TXT", 0604, -1);
  age(c.path() + "/TREE/A.TXT", 0444, 0x02);
  age(c.path() + "/TREE/SUB/B.TXT", 0640, -1);
}

TEST(Undo, EveryKindOfChangeIsReversed) {
  struct Case {
    const char* name;
    const char* script;
    const char* changed;  // a path the run must have changed (exists after, or gone: "!PATH")
  };
  const Case cases[] = {
      {"an INI edit", "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"330\"\nquit\n", "SETUP.INI"},
      {"a new INI key and section", "iniwrite \"C:\\SETUP\" \"Neu\" \"X\" \"1\"\nquit\n", "SETUP.INI"},
      {"ren", "ren \"C:\\OLD.TXT\" \"NEU.TXT\"\nquit\n", "NEU.TXT"},
      {"del", "del \"C:\\OLD.TXT\"\nquit\n", "!OLD.TXT"},
      {"deltree", "deltree \"C:\\TREE\"\nquit\n", "!TREE"},
      {"copy over an existing file", "copy \"C:\\SRC\\NEW.TXT\" \"C:\\OLD.TXT\"\nquit\n", "OLD.TXT"},
      {"copy into a new directory", "md \"C:\\NEU\"\nmd \"C:\\NEU\\TIEF\"\ncopy \"C:\\SRC\\*.*\" \"C:\\NEU\\TIEF\\\"\nquit\n",
       "NEU/TIEF/NEW.TXT"},
      {"a file written by the script",
       "fileopen 1 \"C:\\KEEP.TXT\"\nfilewrite 1 \"anders\"\nfileclose 1\nquit\n", "KEEP.TXT"},
      {"several changes to one file", "ren \"C:\\OLD.TXT\" \"MID.TXT\"\nren \"C:\\MID.TXT\" \"OLD.TXT\"\n"
       "copy \"C:\\SRC\\NEW.TXT\" \"C:\\OLD.TXT\"\ndel \"C:\\OLD.TXT\"\nquit\n", "!OLD.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive, out;
    seed(drive);
    // The script file is written again by the run; it is not a change of
    // the run's own.
    drive.write("INSTALL.SCR", c.script);
    HostTree before = test::host_tree(drive.path());
    before.erase("/INSTALL.SCR");
    const auto tree = [&drive] {
      HostTree t = test::host_tree(drive.path());
      t.erase("/INSTALL.SCR");
      return t;
    };
    const std::string journal = out.path() + "/j";
    const test::RunResult r = test::run_script(c.script, "", {"--journal", journal}, &drive);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string changed = c.changed;
    if (changed[0] == '!') {
      EXPECT_FALSE(drive.exists(changed.substr(1)));
    } else {
      ASSERT_TRUE(drive.exists(changed));
      EXPECT_NE(tree(), before);
    }
    const UndoResult u = undo(journal);
    EXPECT_EQ(u.code, 0) << u.err << u.out;
    EXPECT_EQ(tree(), before) << u.out;
  }
}

struct Installed {
  test::DemoDrives d;
  TempDir out;
  std::string journal = out.path() + "/journal";
  HostTree before;
  Installed() {
    before = test::host_tree(d.disk.path());
    const test::RunResult r = d.run("Enter Enter Enter Tab Enter Esc Enter", {"--journal", journal});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
};

TEST(Undo, AFileChangedSinceTheRunStopsTheUndoUnlessForced) {
  Installed i;
  i.d.disk.write("STERNE/LIESMICH.TXT", "meine Notizen\r\n");  // a file the run made
  i.d.disk.write("AUTOEXEC.BAT", "@ECHO OFF\r\n");              // a file the run changed
  const HostTree after = test::host_tree(i.d.disk.path());
  const UndoResult refused = undo(i.journal);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out,
            "changed since the run: C:\\STERNE\\LIESMICH.TXT\n"
            "changed since the run: C:\\AUTOEXEC.BAT\n");
  EXPECT_NE(refused.err.find("nothing was undone"), std::string::npos) << refused.err;
  EXPECT_EQ(test::host_tree(i.d.disk.path()), after);

  const UndoResult forced = undo(i.journal, {"--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(test::host_tree(i.d.disk.path()), i.before);
}

TEST(Undo, AFileAddedBesideTheInstalledOnesKeepsItsDirectory) {
  Installed i;
  i.d.disk.write("STERNE/MEIN.TXT", "von mir\r\n");
  const UndoResult u = undo(i.journal);
  EXPECT_EQ(u.code, 0) << u.err;
  EXPECT_NE(u.out.find("keep directory (not empty) C:\\STERNE\n"), std::string::npos) << u.out;
  EXPECT_EQ(i.d.disk.read("STERNE/MEIN.TXT"), "von mir\r\n");
  EXPECT_FALSE(i.d.disk.exists("STERNE/STERNE.DAT"));
}

// The floppy the installer came on is gone by the time of the undo; the
// run changed nothing there, so the undo does not need it.
TEST(Undo, ADriveTheRunLeftAloneMayBeGone) {
  Installed i;
  const std::string floppy = i.d.floppy.path();
  std::filesystem::remove_all(floppy);
  const UndoResult u = undo(i.journal);
  EXPECT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(test::host_tree(i.d.disk.path()), i.before);
  std::filesystem::create_directory(floppy);  // for the fixture's own clean-up
}

TEST(Undo, ADryRunPrintsTheActionsAndChangesNothing) {
  Installed i;
  const HostTree after = test::host_tree(i.d.disk.path());
  const UndoResult dry = undo(i.journal, {"--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "would remove C:\\STERNE\\START.BAT\n"
            "would restore C:\\AUTOEXEC.BAT\n"
            "would remove C:\\STERNE\\STERNE.DAT\n"
            "would remove C:\\STERNE\\STERNE.BAT\n"
            "would remove C:\\STERNE\\LIESMICH.TXT\n"
            "would remove directory C:\\STERNE\n"
            "dry run: nothing was changed\n");
  EXPECT_EQ(test::host_tree(i.d.disk.path()), after);
  EXPECT_TRUE(std::filesystem::exists(i.journal + "/journal"));
}

// What an undo killed half-way leaves: some entries back, the next file
// written beside its target but not yet renamed over it.
TEST(Undo, AnUndoInterruptedHalfWayCompletesWhenRunAgain) {
  Installed i;
  std::filesystem::remove(i.d.disk.path() + "/STERNE/START.BAT");
  i.d.disk.write("~U000001.TMP", "@ECHO OFF\r\nPROMPT");  // the backup of AUTOEXEC.BAT, cut
  const UndoResult u = undo(i.journal);
  EXPECT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(test::host_tree(i.d.disk.path()), i.before) << u.out;
}

// A file of the user's that happens to carry the temporary name is no
// left-over of an undo: it is kept, and only that restore fails.
TEST(Undo, AFileOfTheUsersUnderTheTemporaryNameIsKept) {
  Installed i;
  i.d.disk.write("~U000001.TMP", "the user's own file\r\n");
  const UndoResult u = undo(i.journal);
  EXPECT_EQ(u.code, 1);
  EXPECT_NE(u.err.find("~U000001.TMP"), std::string::npos) << u.err;
  EXPECT_EQ(i.d.disk.read("~U000001.TMP"), "the user's own file\r\n");
}

// An installed folder swapped for a link to a folder outside the drive:
// the undo goes through the emulated DOS, which never follows a link out of
// its drive, so what lies outside stays as it is.
TEST(Undo, NeverTouchesAPathOutsideTheDriveFolders) {
  Installed i;
  TempDir outside;
  std::filesystem::rename(i.d.disk.path() + "/STERNE", outside.path() + "/STERNE");
  std::filesystem::create_directory_symlink(outside.path() + "/STERNE", i.d.disk.path() + "/STERNE");
  const HostTree there = test::host_tree(outside.path());
  const UndoResult u = undo(i.journal, {"--force"});
  EXPECT_EQ(test::host_tree(outside.path()), there) << u.out << u.err;
  EXPECT_EQ(i.d.disk.read("AUTOEXEC.BAT"), i.before.at("/AUTOEXEC.BAT").bytes);
}

TEST(Undo, BadCommandLinesAndJournals) {
  TempDir dir;
  dir.write("bad/journal", "not a journal\n");
  dir.write("gone/journal", "dosinst-journal\t1\ndrive\tC\t" + dir.path() + "/nowhere\nfirst\tC:\\X\tabsent\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"--undo", dir.path() + "/none"}, 2, "--undo: cannot read '"},
      {{"--undo", dir.path() + "/bad"}, 2, "journal line 1: not a dosinst journal"},
      {{"--undo", dir.path() + "/gone"}, 2, "the folder of drive C: is gone"},
      {{"--force"}, 2, "--force goes with --undo"},
      {{"--dry-run", "--headless"}, 2, "--dry-run goes with --undo"},
      {{"--undo", dir.path() + "/bad", "--journal", dir.path() + "/j"}, 2, "cannot go with --journal"},
      {{"--undo"}, 2, "--undo needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::ostringstream out, err;
    EXPECT_EQ(host_main(c.args, out, err), c.code);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// A real kill: the undo is stopped while it writes the big file back
// beside its target, and the next undo completes.
TEST(Undo, AnUndoKilledWhileRestoringCompletesWhenRunAgain) {
  TempDir c, out;
  std::string big(48 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + (i >> 10));
  c.write("DATA/BIG.DAT", big);
  big.clear();
  age(c.path() + "/DATA/BIG.DAT", 0640, 0x20);
  c.write("NEW.DAT", "klein");
  const std::string script = "copy \"C:\\NEW.DAT\" \"C:\\DATA\\BIG.DAT\"\nquit\n";
  c.write("INSTALL.SCR", script);
  HostTree before = test::host_tree(c.path());
  before.erase("/INSTALL.SCR");
  const std::string journal = out.path() + "/j";
  const test::RunResult r = test::run_script(script, "", {"--journal", journal}, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(c.read("DATA/BIG.DAT"), "klein");

  const pid_t child = test::start_dosinst_quietly({"--undo", journal});
  ASSERT_GT(child, 0);
  const std::string temp = c.path() + "/DATA/~U000001.TMP";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code ec;
  while (!(std::filesystem::exists(temp, ec) && std::filesystem::file_size(temp, ec) > 0) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const int status = test::kill_and_reap(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the undo ended before it was killed";
  ASSERT_TRUE(std::filesystem::exists(temp));

  const UndoResult u = undo(journal);
  EXPECT_EQ(u.code, 0) << u.err;
  HostTree after = test::host_tree(c.path());
  after.erase("/INSTALL.SCR");
  EXPECT_TRUE(after == before) << u.out;
}

}  // namespace
}  // namespace dosinst
