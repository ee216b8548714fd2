// What the exec commands may start (host programs only with
// --allow-host-programs, DOS programs only through a DOS runner) and that
// nothing a started program leaves behind outlives its command.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dialogs/screen_text.h"
#include "support/headless_run.h"

extern char** environ;

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

void sh_program(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string ERR_EXEC = ":ErrExec\nlet spur = spur + \"x\"\nreturn\n";

// Two starts of the same program, each followed by the script's ErrExec
// label when it does not start.
std::string twice(const std::string& command) {
  return "let spur = \"\"\n" + command + "\n" + command + "\necho \"spur=\" + spur + \" rc=\" + str(retcode&)\nquit\n" +
         ERR_EXEC;
}

TEST(ExecPolicy, HostProgramsStartOnlyWithTheOption) {
  TempDir c;
  sh_program(c, "PROG", ": > RAN.TXT; exit 4");
  struct Case {
    std::string command;
    std::vector<std::string> options;
    std::string shown;      // on the last screen
    bool ran;               // RAN.TXT was made
    std::string told;       // standard error says this once ("" for nothing)
  };
  const std::string why = "host programs run only with --allow-host-programs";
  const Case cases[] = {
      {"execquiet \"PROG\"", {}, "spur=xx rc=0", false, "C:\\PROG is a host program and was not started: " + why},
      {"execquiet \"PROG\"", {"--allow-host-programs"}, "spur= rc=4", true, ""},
      // A shell from the host's PATH, the way out of the drives.
      {"execquiet \"sh\" '-c \": > RAN.TXT\"'", {}, "spur=xx rc=0", false,
       "sh is a host program and was not started: " + why},
      {"execquiet \"sh\" '-c \": > RAN.TXT\"'", {"--allow-host-programs"}, "spur= rc=0", true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command + " " + testing::PrintToString(k.options));
    std::error_code ec;
    fs::remove(c.path() + "/RAN.TXT", ec);
    const RunResult r = run_script(twice(k.command), "", k.options, &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.last_screen(), k.shown)) << r.last_screen()[0];
    EXPECT_EQ(c.exists("RAN.TXT"), k.ran);
    if (k.told.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(count(r.err, "dosinst: " + k.told + "\n"), 1u) << r.err;
    }
  }
}

TEST(ExecPolicy, ADosProgramWithoutARunnerDoesNotStartAndStandardErrorSaysHowToRunIt) {
  TempDir c;
  c.write("DOSPROG.COM", std::string("\xB4\x4C\xCD\x21", 4));
  struct Case {
    std::vector<std::string> options;
    std::string told;
  };
  const Case cases[] = {
      {{}, "C:\\DOSPROG.COM is a DOS program and was not started: DOS programs run only with --dos-runner dosbox"},
      {{"--allow-host-programs"},
       "C:\\DOSPROG.COM is a DOS program and was not started: DOS programs run only with --dos-runner dosbox"},
      {{"--dos-runner", "none"},
       "C:\\DOSPROG.COM is a DOS program and was not started: DOS programs are turned off by --dos-runner none"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.options));
    const RunResult r = run_script(twice("exec \"DOSPROG\""), "", k.options, &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.last_screen(), "spur=xx rc=0")) << r.last_screen()[0];
    EXPECT_EQ(count(r.err, "dosinst: " + k.told + "\n"), 1u) << r.err;
  }
}

// A --dos-runner command is a host program: the option that allows host
// programs must come with it.
TEST(ExecPolicy, ARunnerCommandNeedsTheOptionThatAllowsHostPrograms) {
  TempDir c;
  c.write("INSTALL.SCR", "quit\n");
  const RunResult r = run_dosinst({"--drive", "C=" + c.path(), "--dos-runner", "/bin/true"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--dos-runner /bin/true runs a host program, which needs --allow-host-programs"),
            std::string::npos)
      << r.err;
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A process of the test harness, started before the run: it must outlive it.
pid_t start_harness_process() {
  pid_t pid = -1;
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  char body[] = "exec sleep 60";
  char* argv[] = {sh, dash_c, body, nullptr};
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The programs leave a daemon behind that writes its process id to D.PID
// and sleeps; when the command ends it is gone, however it got away.
TEST(ExecPolicy, NothingTheProgramLeftBehindOutlivesTheCommand) {
  struct Case {
    const char* how;
    const char* body;
  };
  const char* daemon = "sh -c 'trap \"\" HUP; echo $$ > D.TMP; mv D.TMP D.PID; exec sleep 60'";
  const std::string wait_for_pid = "\nwhile [ ! -s D.PID ]; do sleep 0.01; done\nexit 0";
  const Case cases[] = {
      {"double fork into a session of its own", "( setsid %s & )"},
      {"a session of its own", "setsid %s &"},
      {"in the background, deaf to the hang-up", "%s &"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    TempDir c;
    std::string body = k.body;
    body.replace(body.find("%s"), 2, daemon);
    sh_program(c, "LEAVE", body + wait_for_pid);
    const pid_t harness = start_harness_process();
    ASSERT_GT(harness, 0);
    for (const char* command : {"execquiet", "exec"}) {
      SCOPED_TRACE(command);
      std::error_code ec;
      fs::remove(c.path() + "/D.PID", ec);
      const RunResult r = run_script(std::string(command) + " \"LEAVE\"\nquit\n", "", {"--allow-host-programs"}, &c);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      ASSERT_TRUE(c.exists("D.PID"));
      const pid_t left = std::stoi(c.read("D.PID"));
      EXPECT_TRUE(gone(left)) << "process " << left << " outlived the command";
      if (!gone(left)) kill(left, SIGKILL);
      EXPECT_FALSE(gone(harness)) << "the harness's own process was killed";
      EXPECT_EQ(waitpid(harness, nullptr, WNOHANG), 0) << "the harness's own process ended";
    }
    kill(harness, SIGKILL);
    waitpid(harness, nullptr, 0);
  }
}

}  // namespace
}  // namespace dosinst::test
