// The demo installer from start to finish, headless: what it installs, what
// it writes into AUTOEXEC.BAT and the start batch file, and the ways out of
// its dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_fixture.h"

namespace dosinst {
namespace {

using test::DemoDrives;
using test::RunResult;

// Welcome (Weiter), hard disk C:, confirmation OK, the mask's OK button,
// the read-me closed with Esc, the closing text ended with Enter.
const char* const STANDARD_WALK = "Enter Enter Enter Tab Enter Esc Enter";

const char* const AUTOEXEC_AFTER =
    "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\nSET PATH=%PATH%;C:\\STERNE\r\nSET TEMP=C:\\TEMP\r\n";

std::string start_batch(const std::string& dir) {
  return "@ECHO OFF\r\nREM Startet STERNKARTE 1.0\r\nC:\r\nCD C:\\" + dir + "\r\nCALL STERNE.BAT\r\n";
}

bool screen_shows(const std::vector<std::string>& rows, const std::string& text) {
  for (const auto& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

void expect_installed_in(const DemoDrives& d, const std::string& dir) {
  for (const std::string& name : test::demo_payload())
    EXPECT_EQ(d.disk.read(dir + "/" + name), test::file_bytes(test::demo_source("payload/" + name))) << name;
  EXPECT_EQ(d.disk.read(dir + "/START.BAT"), start_batch(dir));
}

void expect_nothing_installed(const DemoDrives& d) {
  EXPECT_FALSE(d.disk.exists("STERNE"));
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), test::file_bytes(test::demo_source("hd/AUTOEXEC.BAT")));
}

TEST(DemoInstaller, TheStandardWalkInstallsEverything) {
  DemoDrives d;
  const RunResult r = d.run(std::string(STANDARD_WALK));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  expect_installed_in(d, "STERNE");
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), AUTOEXEC_AFTER);
  EXPECT_EQ(d.disk.read("CONFIG.SYS"), test::file_bytes(test::demo_source("hd/CONFIG.SYS")));
  // The background is cleared at the end, the floppy is left alone.
  EXPECT_FALSE(screen_shows(r.last_screen(), "STERNKARTE"));
  EXPECT_FALSE(d.floppy.exists("STERNE"));
}

// The demo's own key script, as the README replays it: every dialog
// expected before it is answered.
TEST(DemoInstaller, TheDemoKeyScriptReplaysTheWholeInstall) {
  DemoDrives d;
  const RunResult r = d.run(test::file_bytes(test::demo_source("INSTALL.KEYS")));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_installed_in(d, "STERNE");
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), AUTOEXEC_AFTER);
  ASSERT_EQ(r.screens.size(), 2u);  // its snap and the end
  EXPECT_TRUE(screen_shows(r.screens[0], "3 Dateien stehen in C:\\STERNE."));
}

// The same key script against an installer that took another path (its
// directory exists, so it asks first): the replay stops at the first
// dialog it did not expect.
TEST(DemoInstaller, TheDemoKeyScriptStopsAtADialogItDidNotExpect) {
  DemoDrives d;
  d.disk.mkdir("STERNE");
  const RunResult r = d.run(test::file_bytes(test::demo_source("INSTALL.KEYS")));
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.err.find(":29: expected \"Vielen Dank, dass Sie STERNKARTE installiert haben!\" on the screen"), std::string::npos) << r.err;
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), test::file_bytes(test::demo_source("hd/AUTOEXEC.BAT")));
}

TEST(DemoInstaller, EachStepShowsItsDialog) {
  DemoDrives d;
  const RunResult r = d.run("snap F1 snap Esc Enter snap Enter snap Enter snap Tab Enter snap Esc snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  struct Step {
    const char* what;
    std::vector<std::string> texts;
  };
  const Step steps[] = {
      {"background and welcome", {"STERNKARTE 1.0 - Installation", "F1 Hilfe", " Willkommen ", "Weiter", "Ende"}},
      {"help box over the welcome box", {" Hilfe ", "Esc schlie\xC3\x9F" "t dieses Fenster."}},
      {"hard-disk chooser", {" Auswahl Festplatte ", "Bitte Festplatte f\xC3\xBCr Installation w\xC3\xA4hlen:", "C:"}},
      {"confirmation", {" Ausgew\xC3\xA4hlte Festplatte: C:", "OK", "\xC3\x84ndern", "Ende"}},
      {"target directory", {" Getdir ", "Bitte Verzeichnis w\xC3\xA4hlen", "VERZEICHNIS   STERNE"}},
      {"read-me", {"C:\\STERNE\\LIESMICH.TXT", "Vielen Dank, dass Sie STERNKARTE installiert haben!"}},
      {"closing text", {"Die Installation ist abgeschlossen.", "3 Dateien stehen in C:\\STERNE.",
                        "Bitte eine Taste dr\xC3\xBC" "cken oder Mausclick"}},
  };
  ASSERT_GE(r.screens.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    for (const std::string& t : steps[i].texts) EXPECT_TRUE(screen_shows(r.screens[i], t)) << t;
  }
}

// Other answers to the dialogs: where each ends and what it leaves behind.
TEST(DemoInstaller, OtherWays) {
  struct Case {
    const char* name;
    std::string keys;
    const char* installed_in;  // nullptr: nothing installed
    bool make_dir_first;       // C:\STERNE exists before the run
  };
  // Every walk ends with a snapshot of the last window and the key that
  // closes it.
  const Case cases[] = {
      {"Ende in the welcome box", "\"E\"", nullptr, false},
      {"Esc in the hard-disk chooser", "Enter Esc", nullptr, false},
      {"Ende in the confirmation", "Enter Enter \"E\"", nullptr, false},
      {"the mask's Ende button", "Enter Enter Enter Tab Tab Enter", nullptr, false},
      {"Andern chooses the disk again", "Enter Enter \"\xC3\x84\" Enter Enter Tab Enter Esc", "STERNE", false},
      {"another directory typed into the mask",
       "Enter Enter Enter End Backspace Backspace Backspace Backspace Backspace Backspace \"SPIEL\" Tab Enter Esc",
       "SPIEL", false},
      {"a directory typed with a leading backslash",
       "Enter Enter Enter End Backspace Backspace Backspace Backspace Backspace Backspace \"\\\\SPIEL\" Tab Enter Esc",
       "SPIEL", false},
      {"an existing directory, installed into anyway", "Enter Enter Enter Tab Enter \"J\" Esc", "STERNE", true},
      {"an existing directory, another one chosen",
       "Enter Enter Enter Tab Enter \"A\" End Backspace Backspace Backspace Backspace Backspace Backspace \"NEU\" Tab "
       "Enter Esc",
       "NEU", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoDrives d;
    if (c.make_dir_first) d.disk.mkdir("STERNE");
    const RunResult r = d.run(c.keys + " snap Enter");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.screens.size(), 2u);
    const auto& last_window = r.screens[r.screens.size() - 2];
    if (c.installed_in == nullptr) {
      expect_nothing_installed(d);
      EXPECT_TRUE(screen_shows(last_window, "Die Installation wurde abgebrochen."));
      continue;
    }
    EXPECT_TRUE(screen_shows(last_window, "Die Installation ist abgeschlossen."));
    expect_installed_in(d, c.installed_in);
    EXPECT_NE(d.disk.read("AUTOEXEC.BAT").find(std::string("SET PATH=%PATH%;C:\\") + c.installed_in + "\r\n"),
              std::string::npos);
  }
}

TEST(DemoInstaller, AMissingAutoexecIsCreatedWithThePath) {
  DemoDrives d(false);
  const RunResult r = d.run(STANDARD_WALK);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), "SET PATH=C:\\STERNE\r\n");
  expect_installed_in(d, "STERNE");
}

TEST(DemoInstaller, ASecondRunLeavesThePathAlone) {
  DemoDrives d;
  ASSERT_EQ(d.run(STANDARD_WALK).exit_code, 0);
  // The directory exists now: the installer asks, "J" installs again.
  const RunResult again = d.run("Enter Enter Enter Tab Enter \"J\" Esc Enter");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(d.disk.read("AUTOEXEC.BAT"), AUTOEXEC_AFTER);
  expect_installed_in(d, "STERNE");
}

TEST(DemoInstaller, KeysRunningOutInTheMiddleEndWith3) {
  DemoDrives d;
  const RunResult r = d.run("Enter");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(screen_shows(r.last_screen(), " Auswahl Festplatte "));
  EXPECT_FALSE(d.disk.exists("STERNE"));
}

// The demo installer is what a script should look like: --check finds
// nothing in its linked script, nor in its source file.
TEST(DemoInstaller, ChecksClean) {
  DemoDrives d;
  const test::RunResult linked = test::run_dosinst({"--drive", "A=" + d.floppy.path() + ",floppy", "--program", d.program(), "--check"});
  EXPECT_EQ(linked.exit_code, 0) << linked.out << linked.err;
  EXPECT_EQ(linked.out, "");
  test::TempDir c;
  c.write("INSTALL.SCR", test::file_bytes(test::demo_source("INSTALL.SCR")));
  const test::RunResult file = test::run_dosinst({"--drive", "C=" + c.path(), "--check", "-fINSTALL.SCR"});
  EXPECT_EQ(file.exit_code, 0) << file.out << file.err;
  EXPECT_EQ(file.out, "");
}

}  // namespace
}  // namespace dosinst
