// Terminating signals: a headless run waiting for a program that never
// ends, and a terminal run waiting in a dialog. Either way the run ends
// with 128 + the signal after its termination steps: the program is gone,
// the script's files hold what was written, the INI and start-up files
// are whole, and the terminal is as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "leftover_files.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"

extern char** environ;

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program that ignores the hang-up of its terminal, tells its process
// id and sleeps far longer than any test.
void write_endless_program(const TempDir& dir) {
  const std::string path = dir.write(
      "PROG", "#!/bin/sh\ntrap '' HUP\necho $$ > " + dir.path() + "/child.tmp && mv " + dir.path() + "/child.tmp " +
                  dir.path() + "/child.pid\nexec sleep 1000\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// What the scripts write before they wait: a numbered file left open, an
// INI key and a start-up file line.
const std::string WRITES =
    "fileopen 1 \"C:\\OUT.TXT\"\n"
    "filewrite 1 \"vorher\"\n"
    "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"220\"\n"
    "modopen \"C:\\AUTOEXEC.BAT\"\n"
    "modsetval \"FILES\" \"40\"\n"
    "modclose\n";

void expect_files_whole(const TempDir& dir) {
  EXPECT_EQ(dir.read("OUT.TXT"), "vorher\r\n");
  EXPECT_EQ(dir.read("SETUP.INI"), "[Sound]\r\nPort=220\r\n\r\n[Disk]\r\nA=1\r\n");
  EXPECT_EQ(dir.read("AUTOEXEC.BAT"), "@ECHO OFF\r\nFILES=40\r\n");
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(is_leftover_name(name)) << name << " was left";
  }
}

void prepare_files(const TempDir& dir) {
  dir.write("SETUP.INI", "[Sound]\r\nPort=330\r\n\r\n[Disk]\r\nA=1\r\n");
  dir.write("AUTOEXEC.BAT", "@ECHO OFF\r\nFILES=30\r\n");
}

pid_t spawn_dosinst(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The wait status once the process has ended; a process still running
// after a generous while is killed, and the test fails on its status.
int wait_for_end(pid_t pid) {
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "dosinst did not end after the signal";
  return status;
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Marks the moment the run has reached its endless part.
const std::string MARK = "fileopen 2 \"C:\\MARK.TXT\"\nfilewrite 2 \"da\"\nfileclose 2\n";

struct EndlessCase {
  const char* name;
  std::string script;     // after WRITES
  std::string reached;    // host file that shows the run got there
  bool has_child;         // child.pid names the program's process
};

const EndlessCase ENDLESS[] = {
    {"waiting for a program that never ends", "exec \"C:\\PROG\"\nfilewrite 1 \"nachher\"\nquit\n", "child.pid", true},
    {"caught in an endless loop", MARK + "while 1\nendwhile\nquit\n", "MARK.TXT", false},
    {"caught in an endless goto loop", MARK + ":oben\ngoto 'oben'\n", "MARK.TXT", false},
};

TEST(Signals, HeadlessRunEndsWith128PlusTheSignalAfterItsTerminationSteps) {
  for (const EndlessCase& c : ENDLESS) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(sig));
      TempDir dir;
      write_endless_program(dir);
      prepare_files(dir);
      dir.write("INSTALL.SCR", WRITES + c.script);
      const pid_t pid = spawn_dosinst({std::string(DOSINST_BINARY_DIR) + "/dosinst", "--headless", "--drive",
                                       "C=" + dir.path(), "--screen", dir.path() + "/screen.txt",
                                       "--allow-host-programs"});
      ASSERT_GT(pid, 0);
      if (!wait_for_file(dir, c.reached)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the run did not get to " << c.reached;
      }
      const pid_t child = c.has_child ? std::stoi(dir.read("child.pid")) : -1;
      ASSERT_EQ(kill(pid, sig), 0);
      const int status = wait_for_end(pid);
      if (c.has_child) {
        const bool child_left = process_exists(child);
        if (child_left) kill(child, SIGKILL);
        EXPECT_FALSE(child_left) << "the program was left running";
      }
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
      expect_files_whole(dir);
      EXPECT_TRUE(dir.exists("screen.txt"));
    }
  }
}

struct TerminalCase {
  const char* name;
  std::string script;  // after WRITES
  std::string shown;   // on the screen once the run is there
};

TEST(Signals, TerminalRunEndsWithFilesWholeAndTheTerminalRestored) {
  const TerminalCase cases[] = {
      {"waiting in a dialog", "msg \"Frage\" \"Weiter?\" msgopt \"j\" \" ~J~a \" ja endmsg\n:ja\nquit\n", "Weiter?"},
      {"caught in an endless loop", "back \"Schleife\" \"1\" \"unten\"\nwhile 1\nendwhile\nquit\n", "Schleife"},
      {"in a pause of years", "back \"Pause\" \"1\" \"unten\"\nbeep 18 2147483647\nquit\n", "Pause"},
  };
  for (const TerminalCase& c : cases) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(sig));
      TempDir dir;
      prepare_files(dir);
      dir.write("INSTALL.SCR", WRITES + c.script);
      TmuxPane pane(dosinst_in_pane(dir, ""));
      ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
      ASSERT_TRUE(pane.wait_for(c.shown)) << pane.capture();
      ASSERT_TRUE(wait_for_file(dir, "pid.txt"));
      const pid_t pid = std::stoi(dir.read("pid.txt"));
      ASSERT_EQ(kill(pid, sig), 0);
      if (!wait_for_file(dir, "exit.txt")) {
        kill(pid, SIGKILL);
        FAIL() << "dosinst did not end after the signal\n" << pane.capture();
      }
      EXPECT_EQ(pane_exit_code(dir), 128 + sig);
      EXPECT_EQ(dir.read("before.txt"), dir.read("after.txt"));
      EXPECT_FALSE(pane.alternate_screen());
      expect_files_whole(dir);
    }
  }
}

}  // namespace
}  // namespace dosinst::test
