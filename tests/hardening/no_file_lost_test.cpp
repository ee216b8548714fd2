// No file lost or cut: an existing file is replaced only by a complete new
// one (copy, extract, INI and start-up files), rewrites keep the replaced
// file's identity, two runs on one folder never cut each other's change, a
// signal in the middle of a copy or an unpacked member leaves the old
// target as it was, and memory stays bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <thread>

#include "app/command_table.h"
#include "archive/archive_builder.h"
#include "files/file_lock.h"
#include "files/replacement.h"
#include "interpreter/interpreter.h"
#include "leftover_files.h"
#include "interpreter/keywords.h"
#include "platform/machine.h"
#include "startup/startup.h"
#include "support/headless_run.h"
#include "support/in_process_run.h"

extern char** environ;

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- an existing file is replaced only by a complete new one

TEST(Replacement, AMemberThatFailsLeavesTheFileInItsPlaceAsItWas) {
  const std::string data = "the member's own twenty-odd bytes";
  std::string cut = archive_of({stored("M.TXT", data)});
  cut.resize(cut.size() - 10);
  MemberSpec bad_crc = stored("M.TXT", data);
  bad_crc.crc ^= 1;
  MemberSpec unknown = stored("M.TXT", data);
  unknown.method = '6';
  struct Case {
    const char* what;
    std::string archive;
    int code;
    std::string after;  // M.TXT afterwards
  };
  const Case cases[] = {
      {"data cut short", cut, 10, "old"},
      {"unknown method", archive_of({unknown}), 10, "old"},
      // All data were written: the new file is in place before the verdict.
      {"CRC error", archive_of({bad_crc}), 10, data},
      {"a whole member", archive_of({stored("M.TXT", data)}), 0, data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.put("T.AR", c.archive);
    dir.put("M.TXT", "old");
    dir.put("INSTALL.SCR", "let ExEcho& = 0\nextract \"C:\\T.AR\" \"C:\\\"\nquit\n");
    const InProcessResult r = run_in_process(dir);
    EXPECT_EQ(r.exit_code, c.code) << r.error_line;
    EXPECT_EQ(read_file(dir.path() + "/M.TXT"), c.after);
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
  }
}

TEST(Replacement, ExtractRefusesToWriteOverItsOwnArchiveOrTheProgramFile) {
  const struct {
    const char* member;
    const char* error;
  } cases[] = {
      {"T.AR", "UNPACK: Can't create C:\\T.AR"},
      {"INSTALL.EXE", "UNPACK: Can't create C:\\INSTALL.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    ScratchDir dir;
    const std::string archive = archive_of({stored(c.member, "a member that would replace it")});
    dir.put("T.AR", archive);
    dir.put("INSTALL.EXE", "MZ the program file");
    dir.put("INSTALL.SCR", "let ExEcho& = 0\nextract \"C:\\T.AR\" \"C:\\\"\nquit\n");
    const InProcessResult r = run_in_process(dir);
    EXPECT_EQ(r.exit_code, 10);
    EXPECT_NE(r.error_line.find(c.error), std::string::npos) << r.error_line;
    EXPECT_EQ(read_file(dir.path() + "/T.AR"), archive);
    EXPECT_EQ(read_file(dir.path() + "/INSTALL.EXE"), "MZ the program file");
  }
}

// A temporary file a killed run left is neither read as the file nor
// written over, and a directory search of the script does not find it.
TEST(Replacement, ATemporaryFileLeftByAKilledRunIsNeverTakenForData) {
  TempDir c;
  c.write("SETUP.INI", "[A]\r\nX=1\r\n");
  const std::string left = c.write("$INABCDE.TMP", "[A]\r\nX=left over\r\n");
  unsigned char hidden = dosattr::HIDDEN;
  setxattr(left.c_str(), "user.dosinst.attr", &hidden, 1, 0);
  const RunResult r = run_script(
      "iniwrite \"C:\\SETUP\" \"A\" \"Y\" \"2\"\n"
      "fileopen 1 \"C:\\SEEN.TXT\"\n"
      "copy 0 \"C:\\*.TMP\" \"C:\\COPIES\\\"\n"
      "quit\n"
      ":LogCopy\nfilewrite 1 _p1\nreturn\n",
      "", {}, &c);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(c.read("SETUP.INI"), "[A]\r\nX=1\r\nY=2\r\n");
  EXPECT_EQ(c.read("$INABCDE.TMP"), "[A]\r\nX=left over\r\n");
  EXPECT_EQ(c.read("SEEN.TXT"), "");
}

TEST(Replacement, TheLogNamesTheTargetsOwnChange) {
  TempDir c, out;
  c.write("SRC/A.TXT", "a");
  c.write("SRC/B.TXT", "b");
  c.write("DST/A.TXT", "old");
  c.write("SETUP.INI", "[A]\r\nX=1\r\n");
  const std::string log = out.path() + "/changes.log";
  const RunResult r = run_script(
      "copy 0 \"C:\\SRC\\*.*\" \"C:\\DST\\\"\n"
      "iniwrite \"C:\\SETUP\" \"A\" \"X\" \"2\"\n"
      "copy 0 \"C:\\SRC\\A.TXT\" \"C:\\DST\\RO\\\"\n"
      "quit\n:ErrCopy\nreturn\n",
      "", {"--log", log}, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string dst = c.path() + "/DST/";
  EXPECT_EQ(read_file(log), "written\tC:\\DST\\A.TXT\t" + dst + "A.TXT\n" +  //
                                "created\tC:\\DST\\B.TXT\t" + dst + "B.TXT\n" +  //
                                "edited\tC:\\SETUP.INI\t" + c.path() + "/SETUP.INI\n");
}

// --- rewrites keep the file's identity

struct IdentityCase {
  const char* what;
  const char* file;  // below C:
  std::string script;
};

TEST(Identity, RewritesKeepPermissionBitsOwnerGroupAndDosAttributes) {
  const IdentityCase cases[] = {
      {"iniwrite", "SETUP.INI", "iniwrite \"C:\\SETUP\" \"A\" \"X\" \"2\"\n"},
      {"inichange", "SETUP.INI", "inichange \"C:\\SETUP\" \"A\" \"Z\" \"2\"\n"},
      {"modclose", "AUTOEXEC.BAT", "modopen \"C:\\AUTOEXEC.BAT\"\nmodsetval \"FILES\" \"40\"\nmodclose\n"},
      {"copy over it", "DST/A.TXT", "copy 0 \"C:\\A.NEW\" \"C:\\DST\\A.TXT\"\n"},
      {"extract over it", "DST/M.TXT", "let ExEcho& = 0\nextract \"C:\\T.AR\" \"C:\\DST\"\n"},
  };
  const bool root = geteuid() == 0;
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("A.NEW", "new");
    dir.write("T.AR", archive_of({stored("M.TXT", "new")}));
    const std::string path = dir.write(c.file, "[A]\r\nX=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    }
    const unsigned char bits = dosattr::HIDDEN | dosattr::SYSTEM;
    const bool xattrs = setxattr(path.c_str(), "user.dosinst.attr", &bits, 1, 0) == 0;
    const RunResult r = run_script(c.script + "quit\n", "", {}, &dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(dir.read(c.file), "[A]\r\nX=1\r\n") << "the file was not rewritten";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    if (xattrs) {
      unsigned char now = 0;
      EXPECT_EQ(getxattr(path.c_str(), "user.dosinst.attr", &now, 1), 1);
      EXPECT_EQ(now, bits);
    }
  }
}

// --- concurrent runs on one folder

pid_t spawn_dosinst(const std::vector<std::string>& args, const std::string& err_file) {
  std::vector<std::string> all = {std::string(DOSINST_BINARY_DIR) + "/dosinst"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!err_file.empty()) posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The exit code once the process has ended; one still running after a
// generous while is killed and the test fails.
int wait_for_exit(pid_t pid) {
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "dosinst did not end";
  return -1;
}

// Each run adds its own keys, one rewrite each, while the other does the
// same: every key of both runs must be there at the end.
std::string edits_of(char run, int rounds, bool startup_file) {
  std::string script;
  for (int i = 0; i < rounds; ++i) {
    const std::string key = std::string(1, run) + std::to_string(i);
    if (startup_file)
      script += "modopen \"C:\\AUTOEXEC.BAT\"\nmodsetval \"" + key + "\" \"1\"\nmodclose\n";
    else
      script += "iniwrite \"C:\\SETUP\" \"Keys\" \"" + key + "\" \"1\"\n";
  }
  return script + "quit\n";
}

TEST(Concurrency, TwoRunsEditingOneFileKeepEveryChange) {
  constexpr int ROUNDS = 40;
  for (const bool startup_file : {true, false}) {
    SCOPED_TRACE(startup_file ? "AUTOEXEC.BAT" : "SETUP.INI");
    TempDir dir;
    dir.write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
    dir.write("SETUP.INI", "[Keys]\r\n");
    dir.write("A.SCR", edits_of('A', ROUNDS, startup_file));
    dir.write("B.SCR", edits_of('B', ROUNDS, startup_file));
    const pid_t a = spawn_dosinst({"--headless", "--drive", "C=" + dir.path(), "-fC:\\A.SCR"}, "");
    const pid_t b = spawn_dosinst({"--headless", "--drive", "C=" + dir.path(), "-fC:\\B.SCR"}, "");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(wait_for_exit(a), 0);
    EXPECT_EQ(wait_for_exit(b), 0);
    const std::string text = dir.read(startup_file ? "AUTOEXEC.BAT" : "SETUP.INI");
    for (char run : {'A', 'B'})
      for (int i = 0; i < ROUNDS; ++i)
        EXPECT_NE(text.find(std::string(1, run) + std::to_string(i) + "=1\r\n"), std::string::npos)
            << run << i << " was lost";
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
  }
}

bool wait_for_text(const std::string& file, const std::string& text) {
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    if (read_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The test holds the lock as another run would: the run says that it
// waits, changes nothing meanwhile, and goes on once the lock is free (or
// ends on a signal while it waits). What the holder wrote meanwhile is
// kept: the file is read once the lock is taken, not before.
TEST(Concurrency, ARunThatWaitsForALockSaysSoAndGoesOn) {
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "ended while it waits" : "lock released");
    TempDir dir, out;
    dir.write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
    dir.write("INSTALL.SCR", "modopen \"C:\\AUTOEXEC.BAT\"\nmodsetval \"FILES\" \"40\"\nmodclose\nquit\n");
    const std::string lock_path = dir.path() + "/AUTOEXEC.BAT" + FileLock::SUFFIX;
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::string err = out.path() + "/err.txt";
    const pid_t pid = spawn_dosinst({"--headless", "--drive", "C=" + dir.path()}, err);
    ASSERT_GT(pid, 0);
    const bool told = wait_for_text(err, "dosinst: waiting for another run to finish with C:\\AUTOEXEC.BAT\n");
    EXPECT_TRUE(told) << read_file(err);
    EXPECT_EQ(dir.read("AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    if (signal) kill(pid, SIGTERM);
    else dir.write("AUTOEXEC.BAT", "@ECHO OFF\r\nSET HOLDER=1\r\n");
    ::unlink(lock_path.c_str());
    ::close(lock);
    const int code = wait_for_exit(pid);
    EXPECT_EQ(code, signal ? 128 + SIGTERM : 0);
    EXPECT_EQ(dir.read("AUTOEXEC.BAT"), signal ? "@ECHO OFF\r\n" : "@ECHO OFF\r\nSET HOLDER=1\r\nFILES=40\r\n");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
  }
}

// --- a signal in the middle of a long command

TEST(Signals, ASignalInTheMiddleOfAFileEndsTheRunAndKeepsTheOldTarget) {
  // Large enough that the command is still writing when the signal comes.
  constexpr off_t SOURCE_SIZE = 256 * 1024 * 1024;
  const std::string member(48 * 1024 * 1024, 'm');
  const std::string archive = archive_of({stored("BIG.DAT", member)});
  const struct {
    const char* what;
    std::string command;
  } commands[] = {
      {"copy", "copy \"C:\\BIG.DAT\" \"C:\\DST\\\"\n"},
      {"extract", "let ExEcho& = 0\nextract \"C:\\T.AR\" \"C:\\DST\"\n"},
  };
  for (const auto& c : commands) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(sig));
      TempDir dir;
      const std::string big = dir.write("BIG.DAT", "");
      ASSERT_EQ(truncate(big.c_str(), SOURCE_SIZE), 0);
      if (std::string(c.what) == "extract") dir.write("T.AR", archive);
      dir.write("DST/BIG.DAT", "old");
      dir.write("INSTALL.SCR", "fileopen 1 \"C:\\LABELS.TXT\"\n" + c.command +
                                   "quit\n:ErrCopy\nfilewrite 1 \"ErrCopy\"\nreturn\n"
                                   ":LogCopy\nfilewrite 1 \"LogCopy\"\nreturn\n");
      const pid_t pid = spawn_dosinst({"--headless", "--drive", "C=" + dir.path()}, "");
      ASSERT_GT(pid, 0);
      if (!wait_for_temp_file(dir.path() + "/DST")) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the command did not start writing";
      }
      kill(pid, sig);
      EXPECT_EQ(wait_for_exit(pid), 128 + sig);
      EXPECT_EQ(dir.read("DST/BIG.DAT"), "old");
      EXPECT_EQ(dir.read("LABELS.TXT"), "") << "no label runs";
      EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
  }
}

// --- bounded memory

TEST(Memory, ModopenOfAFileOverOneMegabyteEndsTheRun) {
  const std::string at_limit = std::string(1024 * 1024 - 2, 'R') + "\r\n";
  const std::string over = at_limit + "X";
  for (const std::string* content : {&at_limit, &over}) {
    const bool too_large = content == &over;
    SCOPED_TRACE(too_large ? "one byte over 1 MB" : "exactly 1 MB");
    TempDir dir;
    dir.write("AUTOEXEC.BAT", *content);
    const RunResult r = run_script("modopen \"C:\\AUTOEXEC.BAT\"\nmodsetval \"FILES\" \"40\"\nmodclose\nquit\n", "",
                                   {}, &dir);
    if (too_large) {
      EXPECT_EQ(r.exit_code, 20);
      EXPECT_NE(r.err.find("dosinst: C:\\INSTALL.SCR:1: Zeile 2: RUNTIME: modopen(C:\\AUTOEXEC.BAT): file too large\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(dir.read("AUTOEXEC.BAT"), *content);
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(dir.read("AUTOEXEC.BAT"), *content + "FILES=40\r\n");
    }
  }
}

// An allocation that fails inside any command (here a stand-in command
// that throws what a failed allocation throws) ends the run through the
// run-time error path, and the termination steps still run.
TEST(Memory, AnAllocationFailureEndsTheRunAsOutOfHeap) {
  TempDir c;
  MachineConfig config;
  config.dos.drives = {DriveMapping{'C', c.path(), DriveType::hard_disk, "", false}};
  Machine machine(config);
  QuietFrontEnd front;
  machine.set_front_end(&front);
  CommandTable table = command_table();
  table.commands[KW_BEEP - TOK_KEYWORD] = [](dosinst::Run&) { throw std::bad_alloc(); };
  RunSettings settings;
  std::string error;
  settings.error_line = [&error](const std::string& line) { error = line; };
  const int code = run_script_text(machine, table, "fileopen 1 \"C:\\OUT.TXT\"\nfilewrite 1 \"vorher\"\nbeep 1 1\nquit\n", settings);
  machine.set_front_end(nullptr);
  EXPECT_EQ(code, 20);
  EXPECT_NE(error.find("RUNTIME: out of heap"), std::string::npos) << error;
  EXPECT_EQ(c.read("OUT.TXT"), "vorher\r\n") << "the numbered file was closed by the termination steps";
}

}  // namespace
}  // namespace dosinst::test
