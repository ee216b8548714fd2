// The terminal front end in a real terminal: tmux runs dosinst in an
// 80x25 pane, types with send-keys, sends mouse reports and resizes, and
// reads the screen with capture-pane. A missing tmux fails these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>
#include <vector>

#include "support/headless_run.h"
#include "support/tmux_pane.h"
#include "two_buttons.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TmuxPane;
using test::expect_terminal_restored;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

const char* const WAITKEY_SCRIPT = "echowin 5 5 30 6\necho \"warte\"\nwaitkey\nquit\n";

TEST(TerminalInTmux, FatalErrorBoxLooksLikeHeadlessAndEnterEndsWith20) {
  TempDir dir;
  const std::string script = "let a& = 1\ngoto\n";
  dir.write("INSTALL.SCR", script);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for(" FEHLER ")) << pane.capture();
  EXPECT_TRUE(pane.alternate_screen());
  std::this_thread::sleep_for(200ms);

  // The same screen as a headless run of the same script.
  const test::RunResult headless = test::run_script(script, "snap");
  ASSERT_FALSE(headless.screens.empty());
  const auto& expected = headless.screens.front();
  const auto shown = split_lines(pane.capture());
  ASSERT_GE(shown.size(), 25u);
  for (size_t row = 0; row < 25; ++row) EXPECT_EQ(rtrim(shown[row]), expected[row]) << "row " << row + 1;

  // The message row in the box's colours: white text on red (4Fh), frame
  // light red on red (4Ch).
  std::string message_row;
  for (const auto& l : split_lines(pane.capture(true)))
    if (l.find("RUNTIME") != std::string::npos) message_row = l;
  EXPECT_NE(message_row.find("41m"), std::string::npos) << message_row;
  EXPECT_NE(message_row.find("\033[97m"), std::string::npos) << message_row;
  EXPECT_NE(message_row.find("\033[91m"), std::string::npos) << message_row;

  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 20);
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(err.rfind("dosinst: C:\\INSTALL.SCR:2: Zeile 3: ", 0), 0u) << err;
  EXPECT_NE(err.find("RUNTIME: "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  expect_terminal_restored(dir, pane);
  EXPECT_EQ(pane.capture().find(" FEHLER "), std::string::npos);
}

TEST(TerminalInTmux, UsageTextIsPlainOutputAndTheScreenIsNotTaken) {
  TempDir dir;
  dir.write("INSTALL.SCR", "quit\n");
  TmuxPane pane(test::dosinst_in_pane(dir, "-x"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  ASSERT_TRUE(pane.wait_for("SHELL-BACK"));
  const std::string screen = pane.capture();
  EXPECT_NE(screen.find("FEHLER: unbekannter Schalter '-x'"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Aufruf: INSTALL <Optionen>"), std::string::npos) << screen;
}

TEST(TerminalInTmux, CtrlBackslashEndsAWaitWith131) {
  TempDir dir;
  dir.write("INSTALL.SCR", WAITKEY_SCRIPT);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.keys("'C-\\'");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 131);
  expect_terminal_restored(dir, pane);
}

TEST(TerminalInTmux, TypedKeyEndsTheWait) {
  TempDir dir;
  dir.write("INSTALL.SCR", WAITKEY_SCRIPT);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  expect_terminal_restored(dir, pane);
}

// SGR mouse reports as a terminal sends them: button 0 pressed ("M") and
// released ("m"), 32 added for motion with the button held.
std::string press(int column, int row) { return "\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M"; }
std::string drag(int column, int row) { return "\033[<32;" + std::to_string(column) + ";" + std::to_string(row) + "M"; }
std::string release(int column, int row) { return "\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m"; }

// The box of TWO_BUTTONS: " OK " at columns 34-37 and " Ende " at 40-45
// of row 14; column 40 of row 12 is text, no button.
TEST(TerminalInTmux, MouseChoosesTheButtonPressedAndReleasedOn) {
  struct Case {
    const char* name;
    std::vector<std::string> reports;  // sent one by one with a pause
    const char* chosen;                // "" when no button is chosen
  };
  const Case cases[] = {
      {"click on Ende", {press(43, 14), release(43, 14)}, "ende"},
      {"click on OK", {press(35, 14), release(35, 14)}, "ok"},
      {"quick click on Ende", {press(41, 14) + release(41, 14)}, "ende"},
      {"beside the buttons", {press(40, 12), release(40, 12)}, ""},
      {"dragged off OK", {press(35, 14), drag(38, 14), drag(43, 14), release(43, 14)}, ""},
      {"dragged off and back onto Ende", {press(42, 14), drag(30, 20), drag(44, 14), release(44, 14)}, "ende"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("INSTALL.SCR", TWO_BUTTONS);
    TmuxPane pane(test::dosinst_in_pane(dir, ""));
    ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
    ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
    for (const std::string& r : c.reports) {
      pane.raw(r);
      std::this_thread::sleep_for(120ms);
    }
    if (*c.chosen == 0) {
      // Nothing chosen: the box still waits and answers its key.
      std::this_thread::sleep_for(300ms);
      EXPECT_FALSE(dir.exists("exit.txt"));
      EXPECT_NE(pane.capture().find("Hallo Welt"), std::string::npos);
      pane.keys("O");
    }
    ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
    EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
    EXPECT_EQ(dir.read("CHOSEN.TXT"), std::string(*c.chosen ? c.chosen : "ok") + "\r\n");
    expect_terminal_restored(dir, pane);
  }
}

// A key sequence the terminal description lacks must not reach the
// program as Esc and characters (an Esc would end the wait at once).
TEST(TerminalInTmux, UnknownKeySequenceIsDropped) {
  TempDir dir;
  dir.write("INSTALL.SCR", WAITKEY_SCRIPT);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.raw("\033[99;7~");
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(dir.exists("exit.txt"));
  EXPECT_NE(pane.capture().find("warte"), std::string::npos);
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  expect_terminal_restored(dir, pane);
}

TEST(TerminalInTmux, ResizeBelow80x25ShowsAMessageAndBackRedraws) {
  TempDir dir;
  dir.write("INSTALL.SCR", TWO_BUTTONS);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();

  pane.resize(70, 20);
  ASSERT_TRUE(pane.wait_for("at least 80 x 25")) << pane.capture();
  EXPECT_NE(pane.capture().find("70 x 20"), std::string::npos) << pane.capture();
  EXPECT_EQ(pane.capture().find("Hallo Welt"), std::string::npos);

  pane.resize(80, 25);
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
  EXPECT_TRUE(pane.wait_gone("at least 80 x 25")) << pane.capture();
  const auto rows = split_lines(pane.capture());
  ASSERT_GE(rows.size(), 16u);
  EXPECT_NE(rows[9].find("╔═════ Titel ═════╗"), std::string::npos) << pane.capture();
  EXPECT_NE(rows[15].find("╚═════════════════╝"), std::string::npos) << pane.capture();

  // The box goes on working after the resizes.
  pane.keys("E");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  EXPECT_EQ(dir.read("CHOSEN.TXT"), "ende\r\n");
  expect_terminal_restored(dir, pane);
}

TEST(TerminalInTmux, TerminatingSignalDuringADialogEndsWith128PlusItAndRestores) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    dir.write("INSTALL.SCR", TWO_BUTTONS);
    TmuxPane pane(test::dosinst_in_pane(dir, ""));
    ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
    ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
    ASSERT_TRUE(test::wait_for_file(dir, "pid.txt"));
    const int pid = std::stoi(dir.read("pid.txt"));
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
    EXPECT_EQ(test::pane_exit_code(dir), 128 + sig);
    EXPECT_FALSE(dir.exists("CHOSEN.TXT"));
    expect_terminal_restored(dir, pane);
    EXPECT_EQ(pane.capture().find("Hallo Welt"), std::string::npos);
  }
}

// Esc and at once a character that makes no Alt key: both are typed (the
// mask ignores Esc), and the character arrives without another key after
// it, though it was read together with the Esc.
TEST(TerminalInTmux, CharacterRightAfterEscIsNotLeftBehind) {
  TempDir dir;
  dir.write("INSTALL.SCR",
            "mask \"T\" pos 1 1 40 10\nfield 2 2 \"DIR\" 20\nbutton 2 8 \"OK\" 1\nendmask\n"
            "fileopen 1 \"DIR.TXT\"\nfilewrite 1 DIR\nfileclose 1\nquit\n");
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("OK")) << pane.capture();
  pane.raw("\033!");
  ASSERT_TRUE(pane.wait_for("!")) << pane.capture();
  pane.keys("Tab");
  std::this_thread::sleep_for(50ms);
  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
  EXPECT_EQ(dir.read("DIR.TXT"), "!\r\n");
}

// Hot keys make the key codes visible: each label writes its name. The
// hot-key table holds eight keys, so the cases run in groups of eight; a
// box with an "q" button waits for them and ends the run.
TEST(TerminalInTmux, CtrlAndAltKeysArriveWithTheirCodes) {
  struct Case {
    const char* tmux_key;
    int scan, character;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"C-Left", 0x73, 0, "CtrlLeft"}, {"C-Right", 0x74, 0, "CtrlRight"}, {"C-PPage", 0x84, 0, "CtrlPgUp"},
      {"C-NPage", 0x76, 0, "CtrlPgDn"}, {"C-Home", 0x77, 0, "CtrlHome"},  {"C-End", 0x75, 0, "CtrlEnd"},
      {"M-x", 0x2D, 0, "AltX"},         {"M-a", 0x1E, 0, "AltA"},          {"M-5", 0x7C, 0, "Alt5"},
      {"C-b", 0, 2, "CtrlB"},           {"BTab", 0x0F, 0, "ShiftTab"},     {"F10", 0x44, 0, "F10"},
      {"Up", 0x48, 0, "Up"},            {"End", 0x4F, 0, "End"},           {"DC", 0x53, 0, "Del"},
      {"M-Z", 0x2C, 0, "AltShiftZ"},
  };
  constexpr size_t TABLE_SIZE = 8;
  for (size_t first = 0; first < cases.size(); first += TABLE_SIZE) {
    const size_t end = std::min(cases.size(), first + TABLE_SIZE);
    std::string script = "fileopen 1 \"KEYS.TXT\"\n", labels, expected;
    for (size_t i = first; i < end; ++i) {
      const Case& c = cases[i];
      script += "hotkey " + std::to_string(c.scan) + " " + std::to_string(c.character) + " \"k" + c.name + "\"\n";
      labels += ":k" + std::string(c.name) + "\nfilewrite 1 \"" + c.name + "\"\nreturn\n";
      expected += std::string(c.name) + "\r\n";
    }
    script += "msg \" T \" \"bereit\" msgopt \"q\" \" Ende \" ende endmsg\n";
    script += ":ende\nfileclose 1\nquit\n" + labels;

    TempDir dir;
    dir.write("INSTALL.SCR", script);
    TmuxPane pane(test::dosinst_in_pane(dir, ""));
    ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
    ASSERT_TRUE(pane.wait_for("bereit")) << pane.capture();
    for (size_t i = first; i < end; ++i) {
      pane.keys(cases[i].tmux_key);
      std::this_thread::sleep_for(60ms);  // an Esc prefix must not run into the next key
    }
    pane.keys("q");
    ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
    EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
    EXPECT_EQ(dir.read("KEYS.TXT"), expected);
    expect_terminal_restored(dir, pane);
  }
}

}  // namespace
}  // namespace dosinst
