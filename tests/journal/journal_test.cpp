// --journal DIR itself: the folders it refuses, what it keeps before a
// change, a journal that cannot be written ending the run before the
// change, programs recorded as such, and a run killed while copying
// leaving a journal that still undoes it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/host_main.h"
#include "host_tree.h"
#include "journal/journal.h"
#include "killed_run.h"
#include "platform/program_exit.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the undo inside the test process. When asked for, out receives standard output followed by
// standard error, so a test comparing the whole text also notices unexpected errors.
int undo(const std::string& journal, std::string* out = nullptr) {
  std::ostringstream o, e;
  const int code = host_main({"--undo", journal}, o, e);
  if (out) *out = o.str() + e.str();
  return code;
}

// Each folder must be refused with code 2 before the script's first statement runs; the missing
// C:\X shows that.
TEST(Journal, RefusesAFolderThatIsNotEmptyOrMixedWithADrive) {
  TempDir c, other;
  other.write("full/IN.TXT", "x");
  c.mkdir("INSIDE");
  struct Case {
    const char* name;
    std::string dir;
    const char* message;
  };
  // The drive folder itself is reported as not empty, since it holds INSIDE. The last row names no
  // path under the drive, so it is caught only if the link is resolved before the folders are
  // compared.
  const Case cases[] = {
      {"not empty", other.path() + "/full", "is not empty"},
      {"inside drive C:", c.path() + "/INSIDE", "lies inside the folder of drive C:"},
      {"a new folder inside drive C:", c.path() + "/NEW", "lies inside the folder of drive C:"},
      {"the drive folder itself", c.path(), "is not empty"},
      {"inside drive C: through a link", other.path() + "/link/NEW", "lies inside the folder of drive C:"},
  };
  // The rows above hold only strings, so it is enough that the link exists before the loop starts.
  fs::create_directory_symlink(c.path(), other.path() + "/link");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const test::RunResult r = test::run_script("md \"C:\\X\"\nquit\n", "", {"--journal", k.dir}, &c);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(std::string("dosinst: --journal: '") + k.dir + "' " + k.message), std::string::npos) << r.err;
    EXPECT_FALSE(c.exists("X"));
  }
  // Covers two rows, as link/NEW leads to the same place: a refused folder must not be left behind
  // in the drive.
  EXPECT_FALSE(c.exists("NEW"));
  EXPECT_EQ(other.read("full/IN.TXT"), "x");
}

TEST(Journal, KeepsTheFirstStateOncePerFile) {
  TempDir c, out;
  c.write("A.TXT", "eins");
  const std::string dir = out.path() + "/j";
  // The file is written twice. Between the two writes it holds zwei, which must not be kept as a
  // state to go back to.
  const test::RunResult r = test::run_script(
      "fileopen 1 \"C:\\A.TXT\"\nfilewrite 1 \"zwei\"\nfileclose 1\n"
      "fileopen 1 \"C:\\A.TXT\"\nfilewrite 1 \"drei\"\nfileclose 1\nquit\n",
      "", {"--journal", dir}, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string journal = out.read("j/journal");
  size_t firsts = 0;
  // The leading line feed ties the match to the start of a line, so the path inside a change or
  // done line is not counted.
  for (size_t at = journal.find("\nfirst\tC:\\A.TXT\t"); at != std::string::npos;
       at = journal.find("\nfirst\tC:\\A.TXT\t", at + 1))
    ++firsts;
  EXPECT_EQ(firsts, 1u) << journal;
  EXPECT_EQ(out.read("j/backups/000001"), "eins");
  EXPECT_FALSE(out.exists("j/backups/000002"));
  // The completion of the last write holds what the run left.
  EXPECT_NE(journal.rfind("done\tC:\\A.TXT\tfile\t"), std::string::npos) << journal;
}

// The backup folder is taken away while the run goes on: the next change
// that needs a backup is not made, and the run ends at once with 2.
TEST(Journal, ABackupThatCannotBeWrittenEndsTheRunBeforeTheChange) {
  TempDir c, out;
  const std::string dir = out.path() + "/j";
  c.write("OLD.TXT", "bleibt");
  // The journal exists by the time the script runs, so the folder can only be removed from within
  // the run. A host program does it, hence the execute permission and --allow-host-programs.
  const std::string program = c.write("RMJ", "#!/bin/sh\nrm -rf '" + dir + "/backups'\n");
  fs::permissions(program, fs::perms::owner_all);
  const test::RunResult r = test::run_script(
      "execquiet \"RMJ\"\ndel \"C:\\OLD.TXT\"\nfileopen 1 \"C:\\LATER.TXT\"\nquit\n", "", {"--journal", dir, "--allow-host-programs"}, &c);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("dosinst: --journal: cannot keep the first state of C:\\OLD.TXT"), std::string::npos) << r.err;
  EXPECT_EQ(c.read("OLD.TXT"), "bleibt");
  // Creating a new file needs no backup, so its absence shows that the run ended and did not
  // merely skip the del.
  EXPECT_FALSE(c.exists("LATER.TXT"));
}

// Calls the hook directly, without a script, to see that ProgramExit is thrown for the failing
// change and for one that would need no backup.
TEST(Journal, FailureOfTheHookItselfThrowsAndRefusesEveryLaterChange) {
  TempDir c, out;
  c.write("A.TXT", "a");
  std::string error;
  DriveMapping drive;
  drive.host_dir = c.path();
  auto j = Journal::create(out.path() + "/j", {drive}, error);
  ASSERT_TRUE(j) << error;
  std::string said;
  j->on_failure([&said](const std::string& s) { said += s + "\n"; });
  // Only after create, which has to succeed first. The removal below then has no place for its
  // backup.
  fs::remove_all(out.path() + "/j/backups");
  DosIntent remove;
  remove.kind = DosIntent::Kind::remove;
  remove.dos_path = "C:\\A.TXT";
  remove.host_path = c.path() + "/A.TXT";
  remove.exists = true;
  EXPECT_THROW(j->before(remove), ProgramExit);
  DosIntent create;
  create.kind = DosIntent::Kind::create;
  create.dos_path = "C:\\B.TXT";
  create.host_path = c.path() + "/B.TXT";
  EXPECT_THROW(j->before(create), ProgramExit);  // needs no backup, but the journal is broken
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // told once
  EXPECT_FALSE(j->failure().empty());
}

TEST(Journal, ProgramsAreRecordedAndUndoSaysItCannotReverseThem) {
  TempDir c, out;
  const std::string dir = out.path() + "/j";
  // The program writes SPUR.TXT as an ordinary host process, not through the emulated DOS, so the
  // journal knows that it ran but not what it wrote.
  const std::string program = c.write("PROG", "#!/bin/sh\necho von > SPUR.TXT\n");
  fs::permissions(program, fs::perms::owner_all);
  const test::RunResult r = test::run_script("execquiet \"PROG\"\nmd \"C:\\NEU\"\nquit\n", "", {"--journal", dir, "--allow-host-programs"}, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string said;
  EXPECT_EQ(undo(dir, &said), 0) << said;
  // A program that cannot be reversed is reported after the undone changes and leaves the exit
  // code at 0.
  EXPECT_EQ(said, "remove directory C:\\NEU\nnot undone: C:\\PROG ran; what it changed itself is not reversed\n");
  EXPECT_TRUE(c.exists("SPUR.TXT"));  // the program's own change stays
}

TEST(Journal, ARunKilledWhileCopyingLeavesAJournalThatUndoesIt) {
  TempDir c, out;
  c.write("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
  // 48 MiB, so that the copy lasts long enough to be caught half-way. i * 7 alone repeats every
  // 256 bytes; adding i >> 12 changes the pattern every 4096 bytes, so a misplaced block would
  // show in the comparison.
  std::string big(48 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
  c.write("SRC/BIG.DAT", big);
  big.clear();
  // AUTOEXEC.BAT is edited before the copy, so the kill leaves both a finished change and a begun
  // one in the journal.
  c.write("INSTALL.SCR", "md \"C:\\ZIEL\"\nmodopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\ZIEL\"\nmodclose\n"
                         "copy \"C:\\SRC\\BIG.DAT\" \"C:\\ZIEL\\\"\nquit\n");
  // Taken after INSTALL.SCR is written, so the script belongs to the state the undo has to reach.
  const test::HostTree before = test::host_tree(c.path());
  const std::string dir = out.path() + "/j";
  // A process of its own, because SIGKILL would otherwise end the test program too.
  const pid_t child =
      test::start_dosinst_quietly({"--headless", "--journal", dir, "--drive", "C=" + c.path(), "-fC:\\INSTALL.SCR"});
  ASSERT_GT(child, 0);
  // Killed as soon as the copy has begun to write.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool copying = false;
  while (!copying && std::chrono::steady_clock::now() < give_up) {
    std::error_code ec;
    // ZIEL does not exist until the script makes it. With the error code the iterator is then
    // simply empty, where the plain form would throw.
    for (const auto& e : fs::directory_iterator(c.path() + "/ZIEL", ec))
      if (fs::is_regular_file(e.path(), ec) && fs::file_size(e.path(), ec) > 0) copying = true;
    if (!copying) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Comes before the assertions, so the child is reaped even when the copy was never seen.
  const int status = test::kill_and_reap(child);
  ASSERT_TRUE(copying) << "the copy never began";
  // A run that had ended by itself would show a normal exit here, and the undo below would then
  // prove nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  // Makes sure the edit had reached the disk, so the undo has a file to restore besides the
  // unfinished copy.
  ASSERT_NE(c.read("AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
  std::string said;
  EXPECT_EQ(undo(dir, &said), 0) << said;
  EXPECT_TRUE(test::host_tree(c.path()) == before) << said;
}

// The terminal front end keeps the journal as the headless one does.
TEST(Journal, ARunInTheTerminalIsJournaledAndUndone) {
  TempDir c, out;
  // The script stops at waitkey after showing warte. The test waits for that word before it sends
  // the key, so the key cannot arrive before the window is up.
  c.write("INSTALL.SCR", "md \"C:\\NEU\"\nfileopen 1 \"C:\\NEU\\A.TXT\"\nfilewrite 1 \"x\"\nfileclose 1\n"
                         "echowin 5 5 30 6\necho \"warte\"\nwaitkey\nquit\n");
  const test::HostTree before = test::host_tree(c.path());
  const std::string dir = out.path() + "/j";
  test::TmuxPane pane(test::dosinst_in_pane(c, "--journal " + test::shell_quoted(dir)));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(c, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(c), 0) << c.read("err.txt");
  // filewrite ends the line with CR LF.
  ASSERT_EQ(c.read("NEU/A.TXT"), "x\r\n");
  std::string said;
  EXPECT_EQ(undo(dir, &said), 0) << said;
  // Changes are undone last first: the directory can only be removed once the file in it is gone.
  EXPECT_EQ(said, "remove C:\\NEU\\A.TXT\nremove directory C:\\NEU\n");
  test::HostTree after = test::host_tree(c.path());
  // The helper files of the pane land in the drive's folder after the first snapshot was taken.
  // They are no change of the script's and are left out of the comparison.
  for (const char* pane_file : {"/before.txt", "/after.txt", "/pid.txt", "/err.txt", "/exit.txt"}) after.erase(pane_file);
  EXPECT_TRUE(after == before);
}

}  // namespace
}  // namespace dosinst
