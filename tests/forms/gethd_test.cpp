// The hard-disk chooser: which drives are listed, the window for one, four
// and six drives, the two-line buttons, choosing by keys and mouse, Esc, and
// a machine without a hard disk with and without ErrGetHd.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/gethd.h"
#include "snapshot.h"

namespace dosinst::test {
namespace {

// HD starts as "keep", so the output tells three outcomes apart: a drive such as "C:", the "-"
// after Esc, and a gethd that never touched the variable.
const std::string GETHD_SCRIPT =
    "let HD = \"keep\"\ngethd\nfileopen 1 \"OUT.TXT\"\nfilewrite 1 HD\nfileclose 1\nquit\n";

// Extra drives as host folders of their own.
struct Drives {
  // args holds just the paths, so this list keeps the folder objects alive; a Drives object has to
  // outlast the run_form call that uses its args. The pointers let the vector grow without moving
  // a TempDir.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::string> args;
  // Adds two arguments, for example "--drive" and "D=<folder>,hd".
  void add(char letter, const std::string& type) {
    dirs.push_back(std::make_unique<TempDir>());
    args.push_back("--drive");
    args.push_back(std::string(1, letter) + "=" + dirs.back()->path() + "," + type);
  }
};

TEST(GetHd, AttributeWordDecidesRemoteDrives) {
  const struct {
    uint16_t attributes;
    AttributeVerdict verdict;
  } cases[] = {
      {0x0000, AttributeVerdict::ask_device}, {0x0040, AttributeVerdict::ask_device},
      {0x1000, AttributeVerdict::network},    {0x8000, AttributeVerdict::not_listed},
      {0x9000, AttributeVerdict::not_listed}, {0x1200, AttributeVerdict::not_listed},
      {0x0200, AttributeVerdict::not_listed}, {0x1040, AttributeVerdict::not_listed},
  };
  for (const auto& c : cases) EXPECT_EQ(attribute_verdict(c.attributes), c.verdict) << std::hex << c.attributes;
}

TEST(GetHd, FreeSpaceUnits) {
  const struct {
    int32_t bytes;
    char unit;
    int16_t size;
  } cases[] = {
      {0, ' ', 0},
      {512, ' ', 512},
      {1023, ' ', 1023},
      {1024, 'K', 1},
      {700 * 1024, 'K', 700},
      {1023 * 1024, 'K', 1023},
      {1024 * 1024, 'M', 1},
      {40 * 1024 * 1024, 'M', 40},
      {65535 * 32768, 'M', 2047},
      {INT32_MAX, 'M', 2047},
  };
  for (const auto& c : cases) {
    const DriveSize s = drive_size(c.bytes);
    EXPECT_EQ(s.unit, c.unit) << c.bytes;
    EXPECT_EQ(s.size, c.size) << c.bytes;
  }
}

TEST(GetHd, OneDriveLayoutAndChoice) {
  // snap records the screen before the keys that follow it. With a single button, Right has
  // nowhere else to go, so Enter still takes C:.
  const FormRun r = run_form(GETHD_SCRIPT, "snap Right Enter");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  // 45 x 8 from column 18, row 9.
  EXPECT_EQ(s.text(18, 9, 1), "\u2554");
  EXPECT_EQ(s.text(62, 16, 1), "\u255D");
  EXPECT_EQ(s.attr(18, 9), 0x78);
  EXPECT_EQ(s.text(30, 9, 20), " Auswahl Festplatte ");
  EXPECT_EQ(s.attr(31, 9), 0x7F);
  // The close box in the frame; a click on it counts as Esc in the mouse cases below.
  EXPECT_EQ(s.text(19, 9, 3), "[\u25A0]");
  EXPECT_EQ(s.text(20, 11, 41), "Bitte Festplatte f\u00fcr Installation w\u00e4hlen:");
  EXPECT_EQ(s.attr(20, 11), 0x70);
  // The focused button: letter highlighted, size, unit and "B".
  EXPECT_EQ(s.text(20, 13, 2), "C:");
  EXPECT_EQ(s.attr(20, 13), 0x3E);
  EXPECT_EQ(s.attr(21, 13), 0x3F);
  // The free space in front of the unit is not compared here.
  EXPECT_EQ(s.text(27, 13, 2), "B ");
  EXPECT_EQ(s.text(20, 14, 9), " \u25A0 \u2261\u2261\u2261\u2261\u2261 ");
  EXPECT_EQ(s.attr(20, 14), 0x3F);
  // Shadow in black on the window's background.
  EXPECT_EQ(s.text(29, 13, 1), "\u2584");
  EXPECT_EQ(s.text(29, 14, 1), "\u2588");
  EXPECT_EQ(s.text(21, 15, 9), "\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580");
  EXPECT_EQ(s.attr(25, 15), 0x70);
  EXPECT_EQ(s.cursor_shape, 0x2020);
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"C:"}));
}

struct ChoiceCase {
  const char* keys;
  const char* hd;
};

TEST(GetHd, ChoosingByKeysAndMouse) {
  Drives d;
  d.add('D', "hd");
  d.add('E', "hd");
  d.add('F', "hd");
  // Four buttons in a window 46 wide from column 18: D: at screen column 31.
  const ChoiceCase cases[] = {
      {"Enter", "C:"},       {"Space", "C:"},       {"Tab Enter", "D:"},     {"BackTab Enter", "F:"},
      {"\"e\"", "E:"},       {"\"D\" Esc", "-"},    {"Esc", "-"},            {"Down Left Enter", "C:"},
      {"click 20 9", "-"},   {"click 33 13", "D:"}, {"click 55 14", "F:"},   {"press 33 13 move 60 20 release Esc", "-"},
  };
  for (const ChoiceCase& c : cases) {
    const FormRun r = run_form(GETHD_SCRIPT, c.keys, {}, d.args);
    EXPECT_EQ(r.result.exit_code, 0) << c.keys << ": " << r.result.err;
    EXPECT_EQ(out_lines(r), (std::vector<std::string>{c.hd})) << c.keys;
  }
}

TEST(GetHd, FourDrivesWindow) {
  Drives d;
  d.add('D', "hd");
  d.add('E', "hd");
  d.add('F', "hd");
  const FormRun r = run_form(GETHD_SCRIPT, "snap Esc", {}, d.args);
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  EXPECT_EQ(s.text(18, 9, 1), "\u2554");
  EXPECT_EQ(s.text(63, 16, 1), "\u255D");
  // Letters C: to F: stand at columns 20, 31, 42 and 53.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.text(20 + 11 * k, 13, 2), std::string(1, static_cast<char>('C' + k)) + ":");
  // Buttons without the focus.
  EXPECT_EQ(s.attr(31, 13), 0x2E);
  EXPECT_EQ(s.attr(32, 13), 0x20);
}

TEST(GetHd, SixDrivesMakeTwoRows) {
  Drives d;
  for (char letter : {'D', 'E', 'F', 'G', 'H'}) d.add(letter, "hd");
  // Five Tabs lead from C: over the end of the first row to H:, the only button in the second.
  const FormRun r = run_form(GETHD_SCRIPT, "snap Tab Tab Tab Tab Tab Enter", {}, d.args);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  // 57 x 12 from column 12, row 7.
  EXPECT_EQ(s.text(12, 7, 1), "\u2554");
  EXPECT_EQ(s.text(68, 18, 1), "\u255D");
  // A row holds at most five buttons here; the sixth starts again at column 14, four screen rows
  // lower.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s.text(14 + 11 * k, 11, 2), std::string(1, static_cast<char>('C' + k)) + ":");
  EXPECT_EQ(s.text(14, 15, 2), "H:");
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"H:"}));
}

TEST(GetHd, OnlyHardDisksAndNetworkDrivesAreListed) {
  Drives d;
  d.add('D', "floppy");
  d.add('E', "cdrom");
  d.add('N', "net");
  // The network drive can be chosen by its letter like a hard disk.
  const FormRun r = run_form(GETHD_SCRIPT, "snap \"n\"", {}, d.args);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  EXPECT_EQ(s.text(20, 13, 2), "C:");
  // N: follows C: directly: the floppy and the CD-ROM leave no gap, and the blank at column 42
  // shows that no third button exists.
  EXPECT_EQ(s.text(31, 13, 2), "N:");
  EXPECT_EQ(s.text(31, 14, 9), " \u25A0 \u2261NET\u2261 ");
  EXPECT_EQ(s.text(42, 13, 2), "  ");
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"N:"}));
}

TEST(GetHd, PressedButtonMovesRightWithoutShadow) {
  // The picture is taken while the mouse button is held down; the choice falls only with the
  // release over the button.
  const FormRun r = run_form(GETHD_SCRIPT, "press 22 13 snap release");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  // The button moves one column to the right, so its old first column shows the window's
  // background and C: starts at column 21.
  EXPECT_EQ(s.text(20, 13, 3), " C:");
  EXPECT_EQ(s.attr(20, 13), 0x70);
  EXPECT_EQ(s.text(20, 14, 10), "  \u25A0 \u2261\u2261\u2261\u2261\u2261 ");
  // The row below the button is empty: the shadow is gone as long as the button is pressed.
  EXPECT_EQ(s.text(20, 15, 10), std::string(10, ' '));
  EXPECT_EQ(s.attr(29, 15), 0x70);
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"C:"}));
}

// A machine whose only drive C: is a floppy.
RunResult run_without_hard_disk(const std::string& script) {
  TempDir c;
  c.write("INSTALL.SCR", script);
  // Drive C: is given as a floppy, so the program can start the script from it while gethd finds
  // no drive to list.
  RunResult r = run_dosinst({"--drive", "C=" + c.path() + ",floppy"}, "");
  // The script's output file takes the place of the program's own output, but only when the script
  // got far enough to write it.
  if (c.exists("OUT.TXT")) r.out = c.read("OUT.TXT");
  return r;
}

TEST(GetHd, NoHardDisk) {
  // The script has its own ErrGetHD label, which is called instead of the fatal error. After its
  // return the script goes on behind gethd, and HD still has the value "keep".
  const RunResult label = run_without_hard_disk(
      "let HD = \"keep\"\ngethd\nfileopen 1 \"OUT.TXT\"\nfilewrite 1 R\nfilewrite 1 HD\nfileclose 1\nquit\n"
      ":ErrGetHD\nlet R = \"label\"\nreturn\n");
  EXPECT_EQ(label.exit_code, 0) << label.err;
  EXPECT_EQ(label.out, "label\r\nkeep\r\n");

  const RunResult none = run_without_hard_disk(GETHD_SCRIPT);
  EXPECT_EQ(none.exit_code, 20);
  EXPECT_NE(none.err.find("dosinst: C:\\INSTALL.SCR:2: Dieses Programm ben\u00f6tigt eine Festplatte f\u00fcr die Installation!"),
            std::string::npos)
      << none.err;
  // Unlike the file handle errors, this message must not carry a "Zeile" prefix.
  EXPECT_EQ(none.err.find("Zeile"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace dosinst::test
