// The parts of a DOSBox run that need no DOSBox: the configuration and
// its autoexec, the helper's request and the reading of its result.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/dosbox_runner.h"
#include "dialogs/dosbox_setup.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

std::vector<std::string> autoexec_lines(const std::string& config) {
  std::vector<std::string> lines;
  const size_t start = config.find("[autoexec]\r\n");
  if (start == std::string::npos) return lines;
  size_t at = start + 12;
  for (size_t end; (end = config.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(config.substr(at, end - at));
  return lines;
}

size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

DosBoxSetup two_drives() {
  DosBoxSetup s;
  DosBoxDrive a;
  a.letter = 'A';
  a.folder = "/p/drives/A";
  a.type = DriveType::floppy;
  a.label = "DISK1";
  DosBoxDrive c;
  c.letter = 'C';
  c.folder = "/p/drives/C";
  c.current_dir = "GAMES\\X";
  DosBoxDrive r;
  r.letter = 'R';
  r.folder = "/p/drives/R";
  r.read_only = true;
  r.label = "bad label";  // a blank cannot stand in the mount line
  s.drives = {a, c, r};
  s.current_drive = 2;
  s.helper_letter = 'S';
  s.helper_folder = "/p/helper";
  s.dos_major = 5;
  s.dos_minor = 0;
  s.machine = "ega";
  return s;
}

// Mounts first, then the secure mode, so the program can mount nothing
// and change no setting; read-only drives as CD-ROMs (which DOSBox never
// writes); the helper's drive last; then the version, the directories and
// the helper's call.
TEST(DosBoxSetup, AutoexecMountsThenLocksThenStartsTheHelper) {
  const std::string config = dosbox_configuration(two_drives());
  const std::vector<std::string> lines = autoexec_lines(config);
  const std::vector<std::string> expected = {
      "@echo off",
      "mount A /p/drives/A -t floppy -label DISK1",
      "mount C /p/drives/C -t dir",
      "mount R /p/drives/R -t cdrom",
      "mount S /p/helper",
      "config -securemode",
      "ver set 5 0",
      "C:",
      "cd \\GAMES\\X",
      "C:",
      "S:\\DOSHELP.COM S",
      "exit",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_NE(config.find("machine=ega\r\n"), std::string::npos);
  EXPECT_NE(config.find("cycles=max\r\n"), std::string::npos);
  EXPECT_NE(config.find("nosound=true\r\n"), std::string::npos);
  EXPECT_LT(index_of(lines, "mount S /p/helper"), index_of(lines, "config -securemode"));
}

TEST(DosBoxSetup, TheHelpersDriveIsAboveEveryMappedOne) {
  struct Case {
    std::vector<char> mapped;
    std::optional<char> letter;
  };
  const Case cases[] = {
      {{'C'}, 'D'},
      {{'A'}, 'C'},          // never below C:
      {{'A', 'C', 'R'}, 'S'},
      {{'r', 'c'}, 'S'},
      {{'X'}, 'Y'},
      {{'Y'}, std::nullopt},  // Z: is DOSBox's own
      {{'C', 'Z'}, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.mapped.begin(), k.mapped.end()));
    EXPECT_EQ(helper_drive_letter(k.mapped), k.letter);
  }
}

TEST(DosBoxSetup, MachineFollowsTheAdapterInUse) {
  struct Case {
    std::vector<Adapter> adapters;
    const char* machine;
  };
  const Case cases[] = {
      {{Adapter::vga}, "vgaonly"},       {{Adapter::vga_mono}, "vgaonly"},
      {{Adapter::ega}, "ega"},           {{Adapter::ega_mono}, "ega"},
      {{Adapter::cga, Adapter::mda}, "cga"}, {{Adapter::mda, Adapter::cga}, "hercules"},
      {{Adapter::hercules}, "hercules"}, {{}, "vgaonly"},
  };
  for (const Case& k : cases) EXPECT_EQ(dosbox_machine(k.adapters), k.machine);
}

TEST(DosBoxSetup, AutoexecSafeTextHasNothingTheShellWouldTakeApart) {
  for (const char* ok : {"/tmp/dosinst-dosbox-AbC123/drives/C", "DISK1", "GAMES\\X", "A-B_C"}) EXPECT_TRUE(autoexec_safe(ok)) << ok;
  for (const char* bad : {"a b", "100%", "a>b", "a<b", "a|b", "a\"b", "a;b", "a=b", "a,b", "a\tb", ""}) {
    if (*bad == '\0') continue;
    EXPECT_FALSE(autoexec_safe(bad)) << bad;
  }
}

// The request: path field, command tail as DOS gives it (a blank, the
// text cut at 126 characters, CR), flags, then the environment block.
TEST(DosBoxSetup, RequestHoldsPathTailFlagsAndEnvironment) {
  struct Case {
    std::string arguments;
    std::string tail;
  };
  const Case cases[] = {
      {"", ""},
      {"a \"b c\"", " a \"b c\""},
      {std::string(126, 'x'), " " + std::string(125, 'x')},
      {std::string(300, 'y'), " " + std::string(125, 'y')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arguments.size());
    const std::string req = helper_request("C:\\SUB\\SETUP.EXE", k.arguments, true, {{"PATH", "C:\\DOS"}, {"X", ""}});
    ASSERT_GE(req.size(), 259u);
    EXPECT_EQ(req.substr(0, 17), std::string("C:\\SUB\\SETUP.EXE") + '\0');
    EXPECT_EQ(static_cast<uint8_t>(req[128]), k.tail.size());
    EXPECT_EQ(req.substr(129, k.tail.size()), k.tail);
    EXPECT_EQ(req[129 + k.tail.size()], '\r');
    EXPECT_EQ(req[256], '\x01');
    const std::string block = std::string("PATH=C:\\DOS") + '\0' + "X=" + '\0' + '\0';
    EXPECT_EQ(static_cast<uint8_t>(req[257]) | static_cast<uint8_t>(req[258]) << 8, static_cast<int>(block.size()));
    EXPECT_EQ(req.substr(259), block);
  }
  // No variables: an empty block still ends as DOS expects; with the mouse
  // the flag is clear.
  const std::string empty = helper_request("C:\\A.COM", "", false, {});
  EXPECT_EQ(empty[256], '\0');
  EXPECT_EQ(empty.substr(257), std::string("\x02\x00\x00\x00", 4));
  // As many whole variables as 32 KB hold.
  const std::string big(20000, 'v');
  const std::string full = helper_request("C:\\A.COM", "", false, {{"A", big}, {"B", big}, {"C", "c"}});
  EXPECT_EQ(full.substr(259), "A=" + big + '\0' + "C=c" + '\0' + '\0');
}

std::string result_bytes(uint8_t status, uint8_t error, uint8_t code, uint8_t type, uint8_t mode) {
  std::string r(4010, '\0');
  r[0] = 'D';
  r[1] = 'H';
  r[2] = static_cast<char>(status);
  r[3] = static_cast<char>(error);
  r[4] = static_cast<char>(code);
  r[5] = static_cast<char>(type);
  r[6] = static_cast<char>(mode);
  r[7] = 5;   // column
  r[8] = 2;   // row
  r[9] = 80;
  r[10] = 'H';
  r[11] = 0x1E;
  r[10 + 2 * 1999] = 'z';
  return r;
}

TEST(DosBoxSetup, ResultGivesStatusReturnCodeAndScreen) {
  const std::optional<HelperResult> ran = parse_helper_result(result_bytes(0, 0, 200, 0, 3));
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->status, HelperResult::Status::ran);
  EXPECT_EQ(ran->return_code, 200);
  EXPECT_EQ(ran->screen.cells[0], 0x1E00 | 'H');
  EXPECT_EQ(ran->screen.cells[1999] & 0xFF, 'z');
  EXPECT_EQ(ran->screen.cursor_column, 5);
  EXPECT_EQ(ran->screen.cursor_row, 2);
  EXPECT_TRUE(ran->screen.text());
  // Ended by Ctrl-C: termination type 1 in the high byte.
  EXPECT_EQ(parse_helper_result(result_bytes(0, 0, 0, 1, 3))->return_code, 0x0100);
  EXPECT_FALSE(parse_helper_result(result_bytes(0, 0, 0, 0, 0x12))->screen.text());
  const std::optional<HelperResult> refused = parse_helper_result(result_bytes(1, 8, 0, 0, 3));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, HelperResult::Status::not_started);
  EXPECT_EQ(refused->dos_error, 8);
  // Anything else is no result: short, wrong magic, unknown status.
  EXPECT_FALSE(parse_helper_result(result_bytes(0, 0, 0, 0, 3).substr(0, 4009)));
  std::string magic = result_bytes(0, 0, 0, 0, 3);
  magic[1] = 'X';
  EXPECT_FALSE(parse_helper_result(magic));
  EXPECT_FALSE(parse_helper_result(result_bytes(7, 0, 0, 0, 3)));
}

// The helper is found where it is set, else beside the program or in the
// build tree; a setting that names nothing finds nothing.
TEST(DosBoxSetup, TheHelperIsFoundWhereItIsSetOrWhereTheBuildPutIt) {
  test::TempDir dir;
  const std::string own = dir.write("MY.COM", "\xC3");
  EXPECT_EQ(find_dos_helper(own), own);
  EXPECT_EQ(find_dos_helper(dir.path() + "/NONE.COM"), std::nullopt);
  const std::optional<std::string> built = find_dos_helper("");
  ASSERT_TRUE(built);
  EXPECT_EQ(std::filesystem::path(*built).filename(), "DOSHELP.COM");
  EXPECT_GT(std::filesystem::file_size(*built), 0u);
}

}  // namespace
}  // namespace dosinst
