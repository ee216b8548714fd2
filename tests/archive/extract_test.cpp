// The extract command in a whole run: member selection, output paths,
// _p1 and LogExtract, the progress window and every failure it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "block_builder.h"
#include "support/in_process_run.h"

namespace dosinst {
namespace {

using test::archive_of;
using test::fixture;
using test::MemberSpec;
using test::ScratchDir;
using test::stored;

namespace fs = std::filesystem;

// Runs whole install scripts that call extract, with a scratch directory standing for drive C:,
// and judges them by exit code, error line, screen text and the files left on the host. A test
// puts the archive and the target directory in place first; run_script then writes INSTALL.SCR and
// starts the run. Archives come from a fixture or are assembled from MemberSpec values, which a
// test may damage on purpose. The expected errors contain script line numbers, so adding a line to
// a script changes them.
const char* const PEER_FILES[] = {"README.TXT", "DATA.BIN", "ONE.TXT", "EMPTY.TXT", "NOEXT"};

test::InProcessResult run_script(ScratchDir& c, const std::string& script, test::InProcessOptions o = {}) {
  c.put("INSTALL.SCR", script);
  return test::run_in_process(c, o);
}

// The names are sorted because directory iteration has no defined order and the callers compare
// whole lists.
std::vector<std::string> files_in(const ScratchDir& c, const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(c.path()) / dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads in binary so that CR LF pairs stay as written. A file that can't be opened gives an empty
// string, the same as an empty file, so a test that cares about the difference must check
// existence as well.
std::string host_file(const ScratchDir& c, const std::string& rel) {
  std::ifstream f(fs::path(c.path()) / rel, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Extract, DefaultPatternUnpacksEveryNameWithADot) {
  ScratchDir c;
  c.put("JLHA.AR", fixture("peer/JLHA.AR"));
  c.put("OUT/x", "");
  // Writing OUT/x and removing it again leaves an empty OUT directory, so files_in sees only what
  // extract wrote there.
  fs::remove(fs::path(c.path()) / "OUT/x");
  auto r = run_script(c, "let ExEcho& = 0\nextract \"JLHA.AR\" \"C:\\OUT\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_line;
  EXPECT_EQ(files_in(c, "OUT"), (std::vector<std::string>{"DATA.BIN", "EMPTY.TXT", "ONE.TXT", "README.TXT"}));
  for (const char* name : PEER_FILES) {
    // NOEXT has no dot and is therefore not unpacked by the default pattern; there is no output to
    // compare.
    if (std::string(name) == "NOEXT") continue;
    EXPECT_EQ(host_file(c, std::string("OUT/") + name), fixture(std::string("peer/") + name)) << name;
  }
}

// Archivers put a comment behind a zero byte in the name field: the name
// ends there, for the patterns and for the file written.
TEST(Extract, AMemberNameEndsAtAZeroByte) {
  ScratchDir c;
  // The explicit length is needed: a string built from the bare literal would end at the zero byte
  // after SETUP.INI, and the text behind it would never reach the archive.
  c.put("NUL.AR", archive_of({stored(std::string("SETUP.INI\0von Hand", 17), "[a]\r\n")}));
  c.put("OUT/x", "");
  fs::remove(fs::path(c.path()) / "OUT/x");
  auto r = run_script(c, "let ExEcho& = 0\nextract \"NUL.AR\" \"C:\\OUT\" \"SETUP.INI\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_line;
  EXPECT_EQ(files_in(c, "OUT"), (std::vector<std::string>{"SETUP.INI"}));
  EXPECT_EQ(host_file(c, "OUT/SETUP.INI"), "[a]\r\n");
}

TEST(Extract, ExactNamesStopReadingOnceAllAreUnpacked) {
  // Behind the members a broken header: reading on would report it.
  std::string archive = archive_of({stored("A.TXT", "a"), stored("B.TXT", "bb"), stored("C.TXT", "ccc")}, false);
  // The size byte 0x19 is 25, which matches the 5 method bytes and 20 fillers that follow, so the
  // header is complete. Only its sum is wrong: the bytes add up to 2822, which is 6 in the low
  // byte, while 0 is stored.
  archive += std::string("\x19\x00zjq0!", 7) + std::string(20, 'x');
  ScratchDir c;
  c.put("T.AR", archive);
  c.put("OUT/.keep", "");
  // C.TXT is the last good member, so reading even one header after it would fail the run. The
  // names are given in another order and case than stored, and both must still count towards the
  // two that end the search.
  auto r = run_script(c, "let ExEcho& = 0\nextract \"T.AR\" \"OUT\" \"c.txt\" \"A.TXT\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_line;
  EXPECT_EQ(host_file(c, "OUT/A.TXT"), "a");
  EXPECT_EQ(host_file(c, "OUT/C.TXT"), "ccc");
  EXPECT_FALSE(fs::exists(fs::path(c.path()) / "OUT/B.TXT"));

  // With a wildcard there is no limit, and the broken header is met.
  ScratchDir c2;
  c2.put("T.AR", archive);
  c2.put("OUT/.keep", "");
  // A.T?T could match further members, so finding A.TXT and C.TXT does not end the search, and the
  // next header gives the sum error.
  r = run_script(c2, "let ExEcho& = 0\nextract \"T.AR\" \"OUT\" \"C.TXT\" \"A.T?T\"\nquit\n");
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.error_line, "dosinst: C:\\INSTALL.SCR:2: UNPACK: T.AR header sum error");
}

TEST(Extract, OutputPathsAndLogExtract) {
  // Each case: target as written, stored names, pattern, the _p1 values
  // LogExtract saw (joined by ";").
  struct Case {
    const char* target;
    std::vector<std::string> stored;
    const char* pattern;
    const char* log;
  };
  // Patterns are matched against the full stored name, while the output uses only its last part in
  // upper case. FILE.DAT therefore skips SUB\FILE.DAT and logs one path, whereas *FILE.DAT accepts
  // it. A target ending in a backslash gets no second one, and an empty target gives the bare file
  // name.
  const std::vector<Case> cases = {
      {"C:\\OUT", {"readme.txt"}, "*.*", "C:\\OUT\\README.TXT;"},
      {"C:\\OUT\\", {"readme.txt"}, "*.*", "C:\\OUT\\README.TXT;"},
      {"", {"readme.txt"}, "*.*", "README.TXT;"},
      {"OUT", {"SUB\\FILE.DAT", "FILE.DAT"}, "FILE.DAT", "OUT\\FILE.DAT;"},
      {"OUT", {"SUB\\FILE.DAT", "X.DAT"}, "*FILE.DAT", "OUT\\FILE.DAT;"},
      {"OUT", {"..\\..\\EVIL.BAT", "C:UP.TXT", "a/b.txt"}, "*", "OUT\\EVIL.BAT;OUT\\UP.TXT;OUT\\B.TXT;"},
  };
  for (const Case& k : cases) {
    std::vector<MemberSpec> members;
    for (const std::string& s : k.stored) members.push_back(stored(s, "data of " + s));
    ScratchDir c;
    c.put("T.AR", archive_of(members));
    c.put("OUT/.keep", "");
    // LogExtract is called for each unpacked member and appends _p1 to log. The variable is
    // written to a file only after extract returns, so LOG.TXT shows all the calls in order.
    std::string script = std::string("let ExEcho& = 0\nlet log = \"\"\nextract \"T.AR\" \"") + k.target + "\" \"" +
                         k.pattern +
                         "\"\nfileopen 1 \"C:\\LOG.TXT\"\nfilewrite 1 log\nfileclose 1\nquit\n"
                         ":LogExtract\nlet log = log + _p1 + \";\"\nreturn\n";
    auto r = run_script(c, script);
    ASSERT_EQ(r.exit_code, 0) << k.target << " " << r.error_line;
    // The CR LF is added by filewrite, not by the label.
    EXPECT_EQ(host_file(c, "LOG.TXT"), std::string(k.log) + "\r\n") << k.target << " " << k.pattern;
    // From OUT, two steps up lead to the parent of the scratch directory, which is where the
    // stored path would have put EVIL.BAT.
    EXPECT_FALSE(fs::exists(fs::path(c.path()).parent_path() / "EVIL.BAT"));
  }
}

TEST(Extract, LinkedArchiveMissingAndPlainArchiveMissing) {
  struct Case {
    const char* archive;
    const char* error;
  };
  const Case cases[] = {
      {":install.AR", "dosinst: C:\\INSTALL.SCR:1: N\xC3\xA4he Zeile 2: UNPACK: Can't find linked install.AR"},
      {"NOSUCH.AR", "dosinst: C:\\INSTALL.SCR:1: N\xC3\xA4he Zeile 2: UNPACK: Can't open NOSUCH.AR"},
  };
  for (const Case& k : cases) {
    ScratchDir c;
    // A program file without records.
    c.put("INSTALL.EXE", std::string("MZ\0\0\1\0", 6) + std::string(506, '\0'));
    auto r = run_script(c, std::string("extract \"") + k.archive + "\" \"C:\\\"\nquit\n");
    EXPECT_EQ(r.exit_code, 10) << k.archive;
    EXPECT_EQ(r.error_line, k.error);
  }
}

// An archive for each message of the failure table, made from good ones.
// Errors name the line of the token after the command's arguments in the
// box, and the command's own line of the file on standard error.
TEST(Extract, EveryFailureInItsOrder) {
  const std::string good_data = "twenty bytes of text";
  // Builds a one-member archive after applying the change to an otherwise good member, so that
  // each case has a single defect.
  auto with = [&](auto change) {
    MemberSpec m = stored("M.TXT", good_data);
    change(m);
    return archive_of({m});
  };
  std::string bad_sum = archive_of({stored("M.TXT", good_data)});
  // Byte 1 holds the header sum. Flipping one bit there leaves the header's contents intact and
  // makes only the sum disagree.
  bad_sum[1] = static_cast<char>(bad_sum[1] ^ 0x40);
  test::BitWriter bad_table;
  bad_table.put(16, 1);
  // Code lengths 1 and 2 cover 1/2 + 1/4 of the code space, and a table that leaves a quarter
  // unused is refused.
  test::put_pt_lengths(bad_table, {1, 2}, 5, 3);
  const std::string bad_stream = bad_table.finish();

  struct Case {
    const char* what;
    std::string archive;
    std::string script;
    int exit_code;
    std::string error;
    // M.TXT exists afterwards: only a member whose data were all written
    // is put in place, before its CRC is judged.
    bool file_left;
  };
  const std::string plain = "let ExEcho& = 0\nextract \"T.AR\" \"C:\\\"\nquit\n";
  // Unknown method 54 is the character code of '6'. In the last case the path has 3 + 91 + 6 = 100
  // characters, one more than the limit. A bad table ends the run with 20 and without the UNPACK
  // prefix, unlike the other failures here, which give 10.
  const std::vector<Case> cases = {
      {"too few names", archive_of({}), "extract \"T.AR\"\nquit\n", 10,
       "dosinst: C:\\INSTALL.SCR:1: Zeile 2: Extract requires a minimum of 2 parameters", false},
      {"header sum", bad_sum, plain, 10, "dosinst: C:\\INSTALL.SCR:2: UNPACK: T.AR header sum error", false},
      {"unknown method", with([](MemberSpec& m) { m.method = '6'; }), plain, 10, "dosinst: C:\\INSTALL.SCR:2: UNPACK: Unknown method 54",
       false},
      {"stored data cut short", archive_of({stored("M.TXT", good_data)}).substr(0, 40), plain, 10,
       "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 3: UNPACK: Can't read file", false},
      {"extended header past the data", with([](MemberSpec& m) { m.extensions = {"\x01xyz"}; m.data.clear(); }), plain,
       10, "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 3: UNPACK: Can't read file", false},
      {"crc", with([](MemberSpec& m) { m.crc ^= 1; }), plain, 10,
       "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 3: UNPACK: T.AR has CRC error", true},
      {"bad table", with([&](MemberSpec& m) { m.method = '5'; m.data = bad_stream; }), plain, 20,
       "dosinst: C:\\INSTALL.SCR:2: Bad table", false},
      {"cannot create", archive_of({stored("M.TXT", good_data)}),
       "let ExEcho& = 0\nextract \"T.AR\" \"C:\\NODIR\"\nquit\n", 10,
       "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 3: UNPACK: Can't create C:\\NODIR\\M.TXT", false},
      {"output path over 99 characters", archive_of({stored("M.TXT", good_data)}),
       "let ExEcho& = 0\nextract \"T.AR\" \"C:\\" + std::string(91, 'D') + "\"\nquit\n", 10,
       "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 3: UNPACK: Can't create C:\\" + std::string(91, 'D') + "\\M.TXT", false},
  };
  for (const Case& k : cases) {
    ScratchDir c;
    c.put("T.AR", k.archive);
    auto r = run_script(c, k.script);
    EXPECT_EQ(r.exit_code, k.exit_code) << k.what;
    EXPECT_EQ(r.error_line, k.error) << k.what;
    // Checking the final name in each case shows that a failure before the last byte leaves no
    // partial M.TXT behind.
    EXPECT_EQ(fs::exists(fs::path(c.path()) / "M.TXT"), k.file_left) << k.what;
  }
}

TEST(Extract, ExtendedHeadersAreSkipped) {
  MemberSpec m = stored("E.TXT", "after the extensions");
  // The first extension carries another name, yet the file must be written as E.TXT. The second
  // needs its explicit length to keep the trailing zero byte.
  m.extensions = {std::string("\x01NAME.TXT", 9), std::string("\x40\x20\x00", 3)};
  ScratchDir c;
  c.put("T.AR", archive_of({m, stored("F.TXT", "next")}));
  auto r = run_script(c, "let ExEcho& = 0\nextract \"T.AR\" \"C:\\\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_line;
  EXPECT_EQ(host_file(c, "E.TXT"), "after the extensions");
  // F.TXT can be found only if the extensions and data of the member before it were consumed to
  // the exact byte.
  EXPECT_EQ(host_file(c, "F.TXT"), "next");
}

TEST(Extract, ArchiveEndingWithoutItsZeroByteEndsThere) {
  ScratchDir c;
  c.put("T.AR", archive_of({stored("A.TXT", "a")}, false));
  // End of file where the next header would begin counts as a normal end, so the exit code stays
  // 0.
  auto r = run_script(c, "let ExEcho& = 0\nextract \"T.AR\" \"C:\\\"\nquit\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_line;
  EXPECT_EQ(host_file(c, "A.TXT"), "a");
}

TEST(Extract, ProgressWindowShowsArchiveAndOutputPath) {
  // The unknown method is reported with the window open: the final screen
  // shows the window under the error box.
  MemberSpec m = stored("M.TXT", "x");
  m.method = '7';
  ScratchDir c;
  c.put("T.AR", archive_of({m}));
  // ExEcho& is left unset here, and the window opens by default.
  auto r = run_script(c, "extract \"T.AR\" \"C:\\\"\nquit\n");
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_TRUE(r.screen_has(" Entpacke Archiv ")) << r.rows[8];
  EXPECT_TRUE(r.screen_has("von  T.AR")) << r.rows[10];
  EXPECT_TRUE(r.screen_has("nach C:\\M.TXT")) << r.rows[11];

  ScratchDir quiet;
  quiet.put("T.AR", archive_of({m}));
  // 65536 is 0x10000: not zero as a whole, but zero in its low 16 bits, and those alone decide
  // whether the window opens.
  r = run_script(quiet, "let ExEcho& = 65536\nextract \"T.AR\" \"C:\\\"\nquit\n");
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_FALSE(r.screen_has(" Entpacke Archiv ")) << "low 16 bits of ExEcho& are 0";
}

TEST(Extract, ChunksOf8192ShowTheirPercentage) {
  // A member of 20,000 bytes is written as 8192, 8192 and 3616 bytes; a
  // write failing at chunk k leaves the percentage of that chunk shown.
  std::string data;
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<char>(i * 7));
  // The percentages are cut, not rounded: 8192 of 20000 is 40.96 and shows 040, 16384 is 81.92 and
  // shows 081. They count the chunk about to be written, so the display has to be updated before
  // the write for a failing first chunk to leave 040.
  const char* const shown[] = {"040% fertig", "081% fertig", "100% fertig"};
  for (int chunk = 0; chunk < 3; ++chunk) {
    ScratchDir c;
    c.put("T.AR", archive_of({stored("BIG.DAT", data)}));
    c.put("OUT/.keep", "");
    test::InProcessOptions o;
    // The fault is set on a path starting with OUT\$EX because the data go to a temporary file of
    // that name first and reach BIG.DAT only when complete. A fault on the final name would not
    // hit these writes.
    o.faults.push_back(DosFault{DosOp::write, "OUT\\$EX", doserr::DISK_FULL, chunk, -1});
    auto r = run_script(c, "extract \"T.AR\" \"C:\\OUT\"\nquit\n", o);
    EXPECT_EQ(r.exit_code, 20) << chunk;
    EXPECT_EQ(r.error_line, "dosinst: C:\\INSTALL.SCR:1: UNPACK: Unable to write");
    EXPECT_TRUE(r.screen_has(shown[chunk])) << chunk;
  }
}

}  // namespace
}  // namespace dosinst
