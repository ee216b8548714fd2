// Faults of the disk under the file commands: a full disk, a close that
// cannot put cached data on the disk, a refused rename, read-only targets
// and files that vanish while a command works on them. Every case ends as
// the commands define it, and no file is left cut short or half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>

#include "support/in_process_run.h"

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

// Reads from the host, past the emulated DOS and its faults, and in binary mode so that CR LF
// stays as it is. A missing file gives an empty string, so existence has to be checked separately.
std::string read_host(const ScratchDir& d, const std::string& name) {
  std::ifstream in(fs::path(d.path()) / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists_host(const ScratchDir& d, const std::string& name) { return fs::exists(fs::path(d.path()) / name); }

// Replaces all permission bits, so not even the owner can write the file afterwards.
void make_read_only(const ScratchDir& d, const std::string& name) {
  fs::permissions(fs::path(d.path()) / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Data of this size forces writes while the copy is still running. The 5 bytes of "klein" in the
// close case can wait in the cache, so there the failure first shows when the file is closed.
const std::string BIG(70000, 'b');  // more than the handle cache holds
const std::string INI = "[Sound]\r\nPort=330\r\n\r\n[Disk]\r\nA=1\r\n";
// The failing modclose cases expect exactly these bytes back. The sound one expects a SET PATH
// line added after them, with the old PATH line still in place.
const std::string AUTOEXEC = "@ECHO OFF\r\nPATH C:\\DOS\r\n";

// Writes what the error label saw into LOG.TXT after the command.
const std::string LOG_OF_ERRORS =
    "let seen = ''\n"
    "%COMMAND%\n"
    "fileopen 0 \"C:\\LOG.TXT\"\nfilewrite 0 seen\nfileclose 0\nquit\n"
    ":ErrCopy\nlet seen = seen + _p1 + '>' + _p2 + ' '\nreturn\n"
    ":ErrRen\nlet seen = seen + _p1 + '>' + _p2 + ' '\nreturn\n"
    ":ErrDel\nlet seen = seen + _p1 + ' '\nreturn\n";

// Puts the command in place of the marker, whose 9 characters are the replaced length. Callers may
// append further labels to the result: the command part ends with "quit", so such text runs only
// when a command calls its label.
std::string with_command(const std::string& command) {
  std::string s = LOG_OF_ERRORS;
  s.replace(s.find("%COMMAND%"), 9, command);
  return s;
}

// One script run under disk faults: the files before it, the faults, and how the run and the files
// must end.
struct FaultCase {
  const char* name;
  // Only files can be listed, so an empty ".keep" stands in DST where that folder must exist
  // before the copy.
  std::map<std::string, std::string> before;  // host files in C:
  std::vector<std::string> read_only;           // of those, made read-only
  std::string script;
  std::vector<DosFault> faults;
  int code;
  std::string error;                                          // part of the error line ("" none)
  // An empty optional means that the file must not exist, which differs from an empty file. Files
  // left out of the map are not compared.
  std::map<std::string, std::optional<std::string>> after;    // contents, or absent
};

TEST(DiskFaults, CommandsEndAsDefinedAndLeaveNoBrokenFile) {
  // The write and close faults of copy, iniwrite and modclose name a file beginning with "$" and
  // not the target, since new contents go to a temporary file first; that is why the old file can
  // survive a failure. In the first case the last fault value is 1, so the write for A.DAT fails
  // and B.DAT is still copied, while -1 sets no such limit. A failing iniwrite or modclose ends
  // with code 0 and no error line, so only the unchanged file shows what happened.
  const FaultCase cases[] = {
      {"copy on a full disk: the error label runs, no partial target is left",
       {{"SRC/A.DAT", BIG}, {"SRC/B.DAT", "b"}, {"DST/.keep", ""}},
       {},
       with_command("copy \"C:\\SRC\\*.*\" \"C:\\DST\\\""),
       {DosFault{DosOp::write, "DST\\$CP", doserr::DISK_FULL, 0, 1}},
       0,
       "",
       {{"DST/A.DAT", std::nullopt},
        {"DST/B.DAT", "b"},
        {"SRC/A.DAT", BIG},
        {"LOG.TXT", "C:\\SRC\\A.DAT>C:\\DST\\A.DAT \r\n"}}},
      {"copy on a full disk without an error label",
       {{"SRC/A.DAT", BIG}, {"DST/.keep", ""}},
       {},
       "copy \"C:\\SRC\\A.DAT\" \"C:\\DST\\\"\nquit\n",
       {DosFault{DosOp::write, "DST\\$CP", doserr::DISK_FULL, 0, -1}},
       10,
       "Can't copy C:\\SRC\\A.DAT to C:\\DST\\A.DAT",
       {{"DST/A.DAT", std::nullopt}, {"SRC/A.DAT", BIG}}},
      {"copy whose cached data cannot reach the disk at the close",
       {{"SRC/A.DAT", "klein"}, {"DST/.keep", ""}},
       {},
       with_command("copy \"C:\\SRC\\A.DAT\" \"C:\\DST\\\""),
       {DosFault{DosOp::close, "DST\\$CP", doserr::DISK_FULL, 0, -1}},
       0,
       "",
       {{"DST/A.DAT", std::nullopt}, {"LOG.TXT", "C:\\SRC\\A.DAT>C:\\DST\\A.DAT \r\n"}}},
      {"copy onto a read-only target leaves the target",
       {{"SRC/A.DAT", "neu"}, {"DST/A.DAT", "alt"}},
       {"DST/A.DAT"},
       with_command("copy \"C:\\SRC\\A.DAT\" \"C:\\DST\\\""),
       {},
       0,
       "",
       {{"DST/A.DAT", "alt"}, {"LOG.TXT", "C:\\SRC\\A.DAT>C:\\DST\\A.DAT \r\n"}}},
      {"copy into a read-only drive",
       {{"SRC/A.DAT", "neu"}},
       {},
       with_command("copy \"C:\\SRC\\A.DAT\" \"R:\\\""),
       {},
       0,
       "",
       {{"LOG.TXT", "C:\\SRC\\A.DAT>R:\\A.DAT \r\n"}}},
      {"iniwrite on a full disk leaves the INI file",
       {{"SETUP.INI", INI}},
       {},
       "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"220\"\nquit\n",
       {DosFault{DosOp::write, "$IN", doserr::DISK_FULL, 0, -1}},
       0,
       "",
       {{"SETUP.INI", INI}}},
      {"iniwrite whose new file cannot take the old one's place",
       {{"SETUP.INI", INI}},
       {},
       "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"220\"\nquit\n",
       {DosFault{DosOp::replace, "", doserr::ACCESS_DENIED, 0, -1}},
       0,
       "",
       {{"SETUP.INI", INI}}},
      {"iniwrite on a read-only INI file",
       {{"SETUP.INI", INI}},
       {"SETUP.INI"},
       "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"220\"\nquit\n",
       {},
       0,
       "",
       {{"SETUP.INI", INI}}},
      {"modclose on a full disk leaves the start-up file",
       {{"AUTOEXEC.BAT", AUTOEXEC}},
       {},
       "modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n",
       {DosFault{DosOp::write, "$MD", doserr::DISK_FULL, 0, -1}},
       0,
       "",
       {{"AUTOEXEC.BAT", AUTOEXEC}}},
      {"modclose whose cached data fails at the close",
       {{"AUTOEXEC.BAT", AUTOEXEC}},
       {},
       "modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n",
       {DosFault{DosOp::close, "$MD", doserr::DISK_FULL, 0, -1}},
       0,
       "",
       {{"AUTOEXEC.BAT", AUTOEXEC}}},
      {"modclose on a read-only start-up file",
       {{"AUTOEXEC.BAT", AUTOEXEC}},
       {"AUTOEXEC.BAT"},
       "modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n",
       {},
       0,
       "",
       {{"AUTOEXEC.BAT", AUTOEXEC}}},
      {"modclose after a sound edit writes it",
       {{"AUTOEXEC.BAT", AUTOEXEC}},
       {},
       "modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n",
       {},
       0,
       "",
       {{"AUTOEXEC.BAT", AUTOEXEC + "SET PATH=%PATH%;C:\\GAME\r\n"}}},
      {"a numbered file on a full disk fails at its close, the run goes on",
       {},
       {},
       "fileopen 1 \"C:\\OUT.TXT\"\nfilewrite 1 \"eins\"\nfileclose 1\necho \"weiter\"\nquit\n",
       {DosFault{DosOp::write, "OUT.TXT", doserr::DISK_FULL, 0, -1}},
       0,
       "",
       {}},
      // The log label removes the next file found before the copy opens it.
      {"a source deleted between the directory search and its copy",
       {{"SRC/A.DAT", "a"}, {"SRC/B.DAT", "b"}, {"SRC/C.DAT", "c"}, {"DST/.keep", ""}},
       {},
       with_command("copy \"C:\\SRC\\*.*\" \"C:\\DST\\\"") + ":LogCopy\nif strcmp(_p1, 'C:\\SRC\\A.DAT') = 0 then\n"
                                                         "del \"C:\\SRC\\B.DAT\"\nendif\nreturn\n",
       {},
       0,
       "",
       {{"DST/A.DAT", "a"}, {"DST/B.DAT", std::nullopt}, {"DST/C.DAT", "c"},
        {"LOG.TXT", "C:\\SRC\\B.DAT>C:\\DST\\B.DAT \r\n"}}},
      {"a source deleted under a copy without an error label",
       {{"SRC/A.DAT", "a"}, {"SRC/B.DAT", "b"}, {"DST/.keep", ""}},
       {},
       "copy \"C:\\SRC\\*.*\" \"C:\\DST\\\"\nquit\n:LogCopy\ndel \"C:\\SRC\\B.DAT\"\nreturn\n",
       {},
       10,
       "Can't copy C:\\SRC\\B.DAT to C:\\DST\\B.DAT",
       {{"DST/A.DAT", "a"}, {"DST/B.DAT", std::nullopt}}},
      {"a file renamed away under ren",
       {{"SRC/A.TXT", "a"}, {"SRC/B.TXT", "b"}},
       {},
       with_command("ren \"C:\\SRC\\*.TXT\" \"*.OLD\"") + ":LogRen\ndel \"C:\\SRC\\B.TXT\"\nreturn\n",
       {},
       0,
       "",
       {{"SRC/A.OLD", "a"}, {"SRC/B.OLD", std::nullopt}, {"LOG.TXT", "C:\\SRC\\B.TXT>C:\\SRC\\B.OLD \r\n"}}},
      {"a file deleted away under del",
       {{"SRC/A.TXT", "a"}, {"SRC/B.TXT", "b"}, {"SRC/C.TXT", "c"}},
       {},
       with_command("del \"C:\\SRC\\*.TXT\"") + ":LogDel\nif strcmp(_p1, 'C:\\SRC\\A.TXT') = 0 then\n"
                                              "del \"C:\\SRC\\B.TXT\"\nendif\nreturn\n",
       {},
       0,
       "",
       {{"SRC/A.TXT", std::nullopt}, {"SRC/C.TXT", std::nullopt}, {"LOG.TXT", "C:\\SRC\\B.TXT \r\n"}}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // Mapped as R: in every case, though just one copies to it, so the check for an empty folder
    // below holds for all of them.
    ScratchDir read_only_drive;
    for (const auto& [name, bytes] : c.before) dir.put(name, bytes);
    dir.put("INSTALL.SCR", c.script);
    // Comes after the files are written, as they could not be filled once they are read-only.
    for (const std::string& name : c.read_only) make_read_only(dir, name);
    InProcessOptions o;
    o.faults = c.faults;
    // The closing `true` makes the drive read-only for the emulated DOS; the host folder itself
    // stays writable, so a write that slipped through would leave a file there.
    o.extra_drives.push_back(DriveMapping{'R', read_only_drive.path(), DriveType::hard_disk, "", true});
    const InProcessResult r = run_in_process(dir, o);
    EXPECT_EQ(r.exit_code, c.code) << r.error_line;
    if (c.error.empty()) {
      // No expected error means that there must be no error line at all, not that it goes
      // unchecked.
      EXPECT_EQ(r.error_line, "");
    } else {
      EXPECT_NE(r.error_line.find(c.error), std::string::npos) << r.error_line;
    }
    for (const auto& [name, bytes] : c.after) {
      if (!bytes) {
        EXPECT_FALSE(exists_host(dir, name)) << name;
      } else {
        // Needed beside the comparison, because `read_host` returns the same empty string for a
        // missing file and an empty one.
        EXPECT_TRUE(exists_host(dir, name)) << name;
        EXPECT_EQ(read_host(dir, name), *bytes) << name;
      }
    }
    // The refused copy must not leave even an empty or temporary file on the read-only drive.
    EXPECT_TRUE(fs::is_empty(read_only_drive.path()));
    // Neither a temporary file nor a lock file is left behind.
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      // The whole tree is searched, since a temporary file can lie in the target's folder, such as
      // DST, and not only at the top. None of the files a case sets up begins with "$", so a match
      // comes from the run itself.
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name[0] == '$' || name.find(".dosinst-lock") != std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace dosinst::test
