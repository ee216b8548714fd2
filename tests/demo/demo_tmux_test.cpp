// The demo installer in a real terminal (tmux, 80x25): the screens a person
// sees are those of the headless run, the installation is the same, and the
// terminal is as before when it ends. A missing tmux fails these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_fixture.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TmuxPane;

// Plays the demo installer in a tmux pane and holds it against a headless run of the same walk:
// each dialog's 25 rows, then the installed files and the state of the terminal. Both sides pass
// through rtrim(), so blanks at the end of a row make no difference. Each step waits for a marker
// text, sends a key and waits until the marker is gone before going on. The second test drives the
// quick-start script in the same way and reads the folder it names from its report.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Resizing to 25 adds empty rows when the captured text has fewer lines, so the comparison can
// index each row of the screen without checking.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) rows.push_back(rtrim(l));
  rows.resize(25);
  return rows;
}

std::vector<std::string> trimmed(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(rtrim(r));
  return out;
}

// The pane shows `text`, and then the whole screen once it has settled.
std::vector<std::string> screen_with(const TmuxPane& pane, const std::string& text) {
  // A fatal assertion cannot be used in a function that returns a value, so a missing text is only
  // recorded here and the caller goes on with whatever the pane shows.
  EXPECT_TRUE(pane.wait_for(text)) << pane.capture();
  // The marker can appear while the rest of the screen is still being drawn; the pause lets the
  // remaining rows arrive before the capture.
  std::this_thread::sleep_for(300ms);
  return rows_of(pane.capture());
}

TEST(DemoInTmux, ScreensMatchTheHeadlessRunAndTheTerminalIsRestored) {
  // The headless run of the same walk, with a snapshot at each step.
  test::DemoDrives headless;
  // One snap precedes each key, so screens[i] belongs to step i of the table below. The sixth
  // snapshot, the closing text, is not compared row by row.
  const test::RunResult h = headless.run("snap Enter snap Enter snap Enter snap Tab Enter snap Esc snap Enter");
  ASSERT_EQ(h.exit_code, 0) << h.err;
  ASSERT_GE(h.screens.size(), 5u);

  // The pane gets drives of its own. The headless run has already made STERNE on its disk, and an
  // existing directory would bring up an extra question and throw the walk out of step.
  TempDir disk, floppy;
  floppy.write("INSTALL.EXE", test::file_bytes(test::demo_program()));
  for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS"})
    disk.write(name, test::file_bytes(test::demo_source(std::string("hd/") + name)));
  TmuxPane pane(test::dosinst_in_pane(disk, "--drive " + test::shell_quoted("A=" + floppy.path() + ",floppy,label=DEMO") +
                                                " --program " + test::shell_quoted(floppy.path() + "/INSTALL.EXE")));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";

  struct Step {
    const char* shows;  // what marks the screen
    const char* key;    // the key that leaves it
  };
  // The order has to follow the snapshots of the headless walk, as both are read with the same
  // index. "Tab Enter" counts as one step because the dialog stays open after Tab.
  const Step steps[] = {
      {" Willkommen ", "Enter"},
      {" Auswahl Festplatte ", "Enter"},
      {" Ausgew\xC3\xA4hlte Festplatte: C:", "Enter"},
      {" Getdir ", "Tab Enter"},
      {"Vielen Dank, dass Sie STERNKARTE installiert haben!", "Escape"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].shows);
    const auto shown = screen_with(pane, steps[i].shows);
    const auto expected = trimmed(h.screens[i]);
    for (size_t row = 0; row < 25; ++row) EXPECT_EQ(shown[row], expected[row]) << "row " << row + 1;
    pane.keys(steps[i].key);
    // Without this wait the next key could reach a dialog that is still closing. A failure ends
    // the test here, since each later step would fail too.
    ASSERT_TRUE(pane.wait_gone(steps[i].shows)) << pane.capture();
  }
  ASSERT_TRUE(pane.wait_for("Die Installation ist abgeschlossen.")) << pane.capture();
  pane.keys("Enter");

  // The marker shows that the shell has control again; only then are the exit code and the saved
  // terminal states worth reading.
  ASSERT_TRUE(pane.wait_for("SHELL-BACK")) << pane.capture();
  ASSERT_TRUE(test::wait_for_file(disk, "exit.txt"));
  EXPECT_EQ(test::pane_exit_code(disk), 0) << disk.read("err.txt");
  EXPECT_EQ(disk.read("before.txt"), disk.read("after.txt"));
  EXPECT_FALSE(pane.alternate_screen());
  for (const std::string& name : test::demo_payload())
    EXPECT_EQ(disk.read("STERNE/" + name), headless.disk.read("STERNE/" + name)) << name;
  EXPECT_EQ(disk.read("AUTOEXEC.BAT"), headless.disk.read("AUTOEXEC.BAT"));
  EXPECT_EQ(disk.read("STERNE/START.BAT"), headless.disk.read("STERNE/START.BAT"));
}

// The quick-start script: it runs the demo from a floppy of its own and
// tells where the installed files went.
TEST(DemoInTmux, RunDemoScriptSaysWhereTheFilesWent) {
  TempDir out;
  const std::string script = std::string(DOSINST_SOURCE_DIR) + "/examples/run-demo.sh";
  // The cd makes report.txt and exit.txt land in the test's directory, and TMPDIR makes the script
  // create its drives there as well. `echo $?` has to come straight after the script to catch its
  // exit code. The final sleep keeps the pane open, so that SHELL-BACK can still be captured.
  TmuxPane pane("cd " + test::shell_quoted(out.path()) + " && export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 TMPDIR=" +
                test::shell_quoted(out.path()) + " && " + test::shell_quoted(script) + " " +
                test::shell_quoted(DOSINST_BINARY_DIR) + " > report.txt 2>&1; echo $? > exit.txt; echo SHELL-BACK; sleep 60");
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  for (const char* marker : {" Willkommen ", " Auswahl Festplatte ", " Ausgew\xC3\xA4hlte Festplatte: C:"}) {
    ASSERT_TRUE(pane.wait_for(marker)) << pane.capture();
    pane.keys("Enter");
    ASSERT_TRUE(pane.wait_gone(marker)) << pane.capture();
  }
  ASSERT_TRUE(pane.wait_for(" Getdir ")) << pane.capture();
  pane.keys("Tab Enter");
  ASSERT_TRUE(pane.wait_for("LIESMICH.TXT")) << pane.capture();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("Die Installation ist abgeschlossen.")) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for("SHELL-BACK")) << pane.capture();
  ASSERT_TRUE(test::wait_for_file(out, "exit.txt"));
  EXPECT_EQ(out.read("exit.txt"), "0\n");

  const std::string report = out.read("report.txt");
  const std::string intro = "Its hard disk C: is the folder ";
  const size_t at = report.find(intro);
  ASSERT_NE(at, std::string::npos) << report;
  const size_t end = report.find('\n', at);
  // Takes the rest of the line after the intro, up to but not including the newline. Were there no
  // newline, the length would be huge and substr would stop at the end of the text.
  const std::string folder = report.substr(at + intro.size(), end - at - intro.size());
  // rfind with start 0 can match only at the very beginning, so this tests that the folder lies
  // under the directory given as TMPDIR.
  EXPECT_EQ(folder.rfind(out.path(), 0), 0u) << folder;
  for (const std::string& name : test::demo_payload()) {
    EXPECT_EQ(test::file_bytes(folder + "/STERNE/" + name), test::file_bytes(test::demo_source("payload/" + name)));
    EXPECT_NE(report.find("C:/STERNE/" + name), std::string::npos) << report;
  }
  EXPECT_NE(report.find("exit code 0"), std::string::npos) << report;
}

}  // namespace
}  // namespace dosinst
