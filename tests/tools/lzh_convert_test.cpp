// dosinst-archive import and export against the published archivers:
// archives jlha made (header levels 0, 1 and 2, stored and -lh5-), an
// -lh4- archive written bit by bit, archives behind a self-extractor stub;
// what import made unpacks byte for byte, and what export made lhasa
// unpacks byte for byte. Methods and levels that cannot be converted are
// refused by name and leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/block_builder.h"
#include "archive/crc16.h"
#include "level1_member.h"
#include "sample_data.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::run_shell;

// Brings foreign archives into a scratch directory, turns them into this format with import, and
// compares what comes out with data known beforehand. The inputs are made by jlha during the test,
// written symbol by symbol, or patched from a good archive. expect_round_trip is the common last
// stage: it unpacks the imported archive with the tool, exports it and has lhasa unpack the
// export. Failing conversions are judged by exit code, message and the files present afterwards.
// Where a peer_present check fails, the test stops at once and names the package to install.
std::string tool(const std::string& args) { return test::archive_tool() + " " + args; }

// Works on its own copy, so the caller's name stays as it was. The cast to unsigned char is needed
// because std::tolower is undefined for negative values, which letters above 127 have where char
// is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What lhasa wrote for a member: it writes all-capital DOS names in lower case.
std::string lhasa_output(const fs::path& dir, const std::string& name) {
  return fs::exists(dir / name) ? test::slurp(dir / name) : test::slurp(dir / lower(name));
}

// Unpacks `archive` (this format) with the tool and with lhasa after
// export; both must give every sample back.
void expect_round_trip(const fs::path& d, const std::string& archive, const std::vector<test::Sample>& samples) {
  // The prefixes give each archive its own two output folders, so one scratch directory can serve
  // several archives in turn.
  const fs::path ours = d / ("x-" + archive), theirs = d / ("l-" + archive);
  // A failed ASSERT leaves only this function, not the test that called it: a caller with a loop
  // goes on to its next archive, and the test is still marked as failed.
  auto r = run_shell(tool("x " + quoted((d / archive).string()) + " " + quoted(ours.string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_shell(tool("export " + quoted((d / archive).string()) + " " + quoted((d / (archive + ".lzh")).string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(theirs);
  r = run_shell("cd " + quoted(theirs.string()) + " && lhasa xqf " + quoted((d / (archive + ".lzh")).string()) +
                " && lhasa t " + quoted((d / (archive + ".lzh")).string()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const test::Sample& s : samples) {
    EXPECT_EQ(test::slurp(ours / s.name), s.data) << archive << ": " << s.name;
    EXPECT_EQ(lhasa_output(theirs, s.name), s.data) << archive << " via lhasa: " << s.name;
  }
}

TEST(LzhConvert, ImportsWhatJlhaMadeAtEveryHeaderLevel) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  ASSERT_TRUE(test::peer_present("lhasa")) << "lhasa is missing: install the lhasa package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "in" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  // level and method options of jlha: header level 0/1/2, -lh5- or stored
  const char* options[] = {"c0o5q", "c1o5q", "c2o5q", "c0zq", "c2zq"};
  for (const char* o : options) {
    SCOPED_TRACE(o);
    const std::string archive = std::string(o) + ".AR";
    auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha " + o + " ../" + o + ".lzh" + files);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = run_shell("cd " + quoted(d.string()) + " && " + tool(std::string("import ") + o + ".lzh " + archive));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("imported TEXT"), std::string::npos) << r.output;
    expect_round_trip(d, archive, test::samples());
  }
}

// A directory entry is dropped; the member below it keeps its path, and
// the system's extract command writes it into the target directory.
TEST(LzhConvert, DropsDirectoryEntriesAndKeepsPaths) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  test::spit(d / "in" / "SUB" / "HI.TXT", "hallo\r\n");
  for (const char* level : {"1", "2"}) {
    SCOPED_TRACE(level);
    // Naming the folder SUB instead of the file makes jlha write a directory entry as well, so the
    // count of 1 member below shows that import dropped it.
    auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha c" + level + "q ../dir.lzh SUB && cd .. && " +
                       tool("import dir.lzh DIR.AR") + " && " + tool("l DIR.AR"));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("SUB\\HI.TXT"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 member(s)"), std::string::npos) << r.output;
  }
  // The script reads the DIR.AR that the last round left, the one from header level 2. The stored
  // path SUB is not recreated: the file lands directly in OUT.
  test::spit(d / "INSTALL.SCR", "let ExEcho& = 0\nmd \"C:\\OUT\"\nextract \"DIR.AR\" \"C:\\OUT\" \"*\"\nquit\n");
  const auto run = test::run_in_process(dir);
  ASSERT_EQ(run.exit_code, 0) << run.error_line;
  EXPECT_EQ(test::slurp(d / "OUT" / "HI.TXT"), "hallo\r\n");
}

// A -lh4- stream: 13 distance classes, matches reaching back the whole
// 4096-byte window.
std::string lh4_archive(std::string& data) {
  std::vector<test::Symbol> symbols;
  // More literals than the window holds, so that even the farthest match below finds data behind
  // it.
  const std::string start = test::pseudo_random(4200, 11);
  for (char c : start) symbols.push_back({static_cast<uint8_t>(c)});
  // A match symbol is 253 plus its length: i = 0 gives 256 for length 3, i = 7 gives 261 for
  // length 8, and the modulo keeps lengths within 3 to 256. The second value falls from 4095 to
  // 156 over the 40 matches and stays below the window size of 4096.
  for (unsigned i = 0; i < 40; ++i) symbols.push_back({253 + 3 + (i * 37) % 254, 4095 - (i * 101) % 4000});
  test::BitWriter w;
  test::put_full_block(w, symbols, 13);
  // The expected bytes come from the symbols themselves and not from a decoder, so the test has a
  // measure of its own.
  data = test::expand(symbols);
  tools::PackedMember m;
  m.name = "WINDOW.BIN";
  m.method = '4';
  m.packed = w.finish();
  m.unpacked = static_cast<uint32_t>(data.size());
  Crc16 crc;
  build_crc_table(crc);
  crc_update(crc, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  m.crc = crc.value;
  m.dos_stamp = 0x5A210000;
  return tools::level1_member(m, tools::lha_method_id('4'), 'M') + std::string(1, '\0');
}

TEST(LzhConvert, ImportsAndExportsLh4) {
  ASSERT_TRUE(test::peer_present("lhasa")) << "lhasa is missing: install the lhasa package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  std::string data;
  test::spit(d / "w.lzh", lh4_archive(data));
  ASSERT_GT(data.size(), 4096u);
  fs::create_directories(d / "peer");
  auto r = run_shell("cd " + quoted((d / "peer").string()) + " && lhasa xqf ../w.lzh");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // lhasa reads the archive before import does, so a mistake in the hand-written stream shows up
  // here and is not blamed on the conversion.
  ASSERT_EQ(lhasa_output(d / "peer", "WINDOW.BIN"), data) << "the fixture is a sound -lh4- archive";
  r = run_shell("cd " + quoted(d.string()) + " && " + tool("import w.lzh W.AR") + " && " + tool("l W.AR"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The method stays 4: import carries the -lh4- data over and does not pack it anew as -lh5-.
  EXPECT_NE(r.output.find("zjq4!"), std::string::npos) << r.output;
  expect_round_trip(d, "W.AR", {{"WINDOW.BIN", data}});
}

// A self-extracting archive: a program, with a stray "-lh5-" in it, before
// the first header.
TEST(LzhConvert, FindsTheArchiveBehindASelfExtractorStub) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  const std::vector<test::Sample> samples = {{"A.TXT", std::string(3000, 'a') + "b"}, {"B.BIN", test::pseudo_random(999, 4)}};
  for (const test::Sample& s : samples) test::spit(d / "in" / s.name, s.data);
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha c1o5q ../plain.lzh A.TXT B.BIN");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The two bytes before the stray identifier stand where a header has its size and sum, so offset
  // 702 looks like a header start. Import has to pass over it and go on to the real one behind the
  // stub, at 2 + 700 + 9 + 600 = 1311.
  const std::string stub = "MZ" + test::pseudo_random(700, 2) + "\x20\x7F-lh5-\x01\x02" + test::pseudo_random(600, 3);
  test::spit(d / "SFX.EXE", stub + test::slurp(d / "plain.lzh"));
  r = run_shell("cd " + quoted(d.string()) + " && " + tool("import SFX.EXE SFX.AR"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  expect_round_trip(d, "SFX.AR", samples);
}

// Copies a level-1 archive's first member with another method identifier
// or header level, the header sum fixed.
std::string altered(std::string a, const std::string& method, char level) {
  // The identifier must have exactly five characters, or everything behind it shifts. Both changes
  // lie in the bytes that the header sum covers, so they come before the sum is worked out.
  a.replace(2, 5, method);
  a[20] = level;
  unsigned sum = 0;
  // Byte 0 holds the header size, counted from offset 2: a size of 31 sums bytes 2 to 32. Only the
  // low 8 bits are kept, so 0x9A7 is stored as 0xA7.
  for (size_t i = 0; i < static_cast<uint8_t>(a[0]); ++i) sum += static_cast<uint8_t>(a[2 + i]);
  a[1] = static_cast<char>(sum);
  return a;
}

TEST(LzhConvert, RefusesWhatItCannotConvertAndLeavesNothingBehind) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  // The sample is picked by its position, so reordering the samples changes this test. It has to
  // be one that jlha can compress, since a stored member would not carry -lh6- or -lh7-.
  test::spit(d / "in" / "DATA.TXT", test::samples()[5].data);
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha c1o5q ../good.lzh DATA.TXT && jlha c1o6q ../lh6.lzh DATA.TXT" +
                     " && jlha c1o7q ../lh7.lzh DATA.TXT");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string good = test::slurp(d / "good.lzh");
  test::spit(d / "lh1.lzh", altered(good, "-lh1-", 1));
  test::spit(d / "lz5.lzh", altered(good, "-lz5-", 1));
  test::spit(d / "level3.lzh", altered(good, "-lh5-", 3));
  std::string damaged = good;
  // Changes packed data and leaves the header whole, so the member is still known by name. The
  // damage may show as a bad code or as a wrong checksum, which is why its row below expects only
  // the name.
  damaged[damaged.size() - 40] ^= 0x55;
  test::spit(d / "damaged.lzh", damaged);
  test::spit(d / "cut.lzh", good.substr(0, good.size() - 100));
  test::spit(d / "nothing.lzh", test::pseudo_random(2000, 8));
  test::spit(d / "KEEP.AR", "old contents");
  test::expect_tool_answers(d.string(), tool, {
      {"import lh6.lzh NEW.AR", 1, "lh6.lzh: DATA.TXT: method -lh6- cannot be converted (only -lh0-, -lh4- and -lh5-)"},
      {"import lh7.lzh NEW.AR", 1, "DATA.TXT: method -lh7- cannot be converted"},
      {"import lh1.lzh NEW.AR", 1, "DATA.TXT: method -lh1- cannot be converted"},
      {"import lz5.lzh NEW.AR", 1, "DATA.TXT: method -lz5- cannot be converted"},
      {"import level3.lzh NEW.AR", 1, "member 1: header level 3 cannot be converted"},
      {"import damaged.lzh NEW.AR", 1, "DATA.TXT: "},
      {"import cut.lzh NEW.AR", 1, "DATA.TXT: data run past the end of the file"},
      {"import nothing.lzh NEW.AR", 1, "no LHA archive found"},
      {"import missing.lzh NEW.AR", 1, "missing.lzh: cannot read"},
      {"import lh6.lzh KEEP.AR", 1, "method -lh6-"},
      {"import good.lzh", 2, "import needs FILE.LZH ARCHIVE"},
      {"export good.lzh NEW.lzh", 1, "good.lzh: not an archive of this format"},
      {"export KEEP.AR", 2, "export needs ARCHIVE FILE.LZH"},
  });
  EXPECT_FALSE(fs::exists(d / "NEW.AR"));
  EXPECT_FALSE(fs::exists(d / "NEW.lzh"));
  EXPECT_EQ(test::slurp(d / "KEEP.AR"), "old contents");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(d)) files += e.is_regular_file();
  // The ten are the nine .lzh files and KEEP.AR; the folder in is not a regular file. Another
  // input file written above needs this number raised.
  EXPECT_EQ(files, 10u) << "no file was left half-written beside a target";
}

// A level-2 header holds paths longer than a level-1 header can: such a
// member is refused by its name, not cut.
TEST(LzhConvert, RefusesANameTooLongForALevel1Header) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  test::ScratchDir dir;
  const fs::path d = dir.path();
  std::string path;
  // Each part is 31 characters long with its slash, so the whole path has 9 * 31 + 9 = 288, well
  // over the limit of 230, while each single folder name stays short enough for the file system.
  for (int i = 1; i <= 9; ++i) path += "verzeichnis_mit_langem_namen_" + std::to_string(i) + "/";
  test::spit(d / "in" / (path + "datei.txt"), "x");
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha c2q ../long.lzh " + quoted(path + "datei.txt") +
                     " && cd .. && " + tool("import long.lzh L.AR"));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("verzeichnis_mit_langem_namen_9\\datei.txt: name longer than 230 characters"), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(d / "L.AR"));
}

}  // namespace
}  // namespace dosinst
