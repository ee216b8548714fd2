// Bad input before and at the start of a run: every start-up failure that
// can happen on a host, binary garbage as a script, and program files whose
// record chain is broken. Each gives its defined message and exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "support/headless_run.h"
#include "support/in_process_run.h"

namespace dosinst::test {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// One start-up failure: the files in C:, the extra options, and the exit code and output they must
// give.
struct StartCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // in C:
  std::vector<std::string> args;                             // host and installer options
  int code;
  std::string out;  // standard output, exactly
};

TEST(BadInput, StartUpFailuresOnTheHost) {
  // "quit\n;" is 6 bytes, so this text has exactly 20000, and the case below adds one more. The
  // script itself is valid and would quit with code 0, so code 10 can only come from its size.
  const std::string too_large = "quit\n;" + std::string(20000 - 6, 'c');
  const StartCase cases[] = {
      {"no script beside the program", {}, {}, 10, "ERROR: Can't open file C:\\INSTALL.SCR.\n"},
      {"-f names a missing file", {}, {"-fC:\\NONE.SCR"}, 10, "ERROR: Can't open file C:\\NONE.SCR.\n"},
      {"-f names a directory", {{"SUB/X.TXT", "x"}}, {"-fC:\\SUB"}, 10, "ERROR: Can't open file C:\\SUB.\n"},
      {"script one byte too large", {{"INSTALL.SCR", too_large + "c"}}, {}, 10, "ERROR: Script file too large.\n"},
      {"DOS older than 3.30", {{"INSTALL.SCR", "quit\n"}}, {"--dos-version", "3.20"}, 10,
       "Dieses Programm ben\xC3\xB6tigt DOS 3.30 oder h\xC3\xB6her.\n"},
      {"an argument without a switch character", {{"INSTALL.SCR", "echo \"lief\"\nquit\n"}}, {"x"}, 0,
       "FEHLER: unbekanntes Schalter-Zeichen 'x'\n"},
  };
  for (const StartCase& c : cases) {
    // Names the case in each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    std::vector<std::string> args = {"--drive", "C=" + dir.path()};
    // The case's own options follow the drive mapping, so every case runs with C: on its own new
    // folder.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_dosinst(args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    // `rfind` from position 0 can match only at the start, so the output has to begin with the
    // message and may go on after it.
    EXPECT_TRUE(r.out.rfind(c.out, 0) == 0) << r.out;
    // Only the script of the last case prints this word. The check shows that the wrong argument
    // stopped the run before the script, although the exit code is 0.
    EXPECT_FALSE(contains(r.out, "lief"));
  }
}

// One disk fault during start-up and the whole console text it must lead to.
struct FaultCase {
  const char* name;
  DosFault fault;
  std::string console;
};

TEST(BadInput, StartUpFailuresOfTheDisk) {
  const FaultCase cases[] = {
      {"the script cannot be read", DosFault{DosOp::read, "INSTALL.SCR", doserr::ACCESS_DENIED, 0, -1},
       "ERROR: Read error while reading script.\n"},
      {"the script's read fails after the first part",
       DosFault{DosOp::read, "INSTALL.SCR", doserr::ACCESS_DENIED, 1, -1}, "ERROR: Read error while reading script.\n"},
      {"the script cannot be opened", DosFault{DosOp::open, "INSTALL.SCR", doserr::ACCESS_DENIED, 0, -1},
       "ERROR: Can't open file C:\\INSTALL.SCR.\n"},
      {"the program file cannot be opened", DosFault{DosOp::open, "INSTALL.EXE", doserr::ACCESS_DENIED, 0, -1},
       "ERROR: Can't find myself (C:\\INSTALL.EXE)\n"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // A script long enough to need more than one read.
    dir.put("INSTALL.SCR", "echo \"lief\"\nquit\n;" + std::string(18000, 'c') + "\n");
    // The last case needs a program file whose opening can fail. These two bytes hold no linked
    // records, so the other cases take their script from the disk.
    dir.put("INSTALL.EXE", "MZ");
    InProcessOptions o;
    o.faults.push_back(c.fault);
    const InProcessResult r = run_in_process(dir, o);
    EXPECT_EQ(r.exit_code, 10);
    // Compared as a whole, so a script that ran in spite of the fault would show up by its echo.
    EXPECT_EQ(r.console, c.console);
  }
}

// Deterministic noise: the same bytes on every run.
std::string noise(uint32_t seed, size_t n, const std::string& alphabet = "") {
  std::string out;
  // The shifts and XORs below never leave zero once there, so the added 1 gives seed 0 a usable
  // start. The unsigned arithmetic wraps the same way on every host.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Without an alphabet the low byte is used as it is, so zero bytes and line ends turn up too;
    // otherwise the remainder picks one of the given characters.
    out.push_back(alphabet.empty() ? static_cast<char>(x & 0xFF) : alphabet[x % alphabet.size()]);
  }
  return out;
}

std::string every_byte() {
  std::string s;
  // The counter is an `int` because an 8-bit one could never reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

struct GarbageCase {
  const char* name;
  std::string script;
  int code;          // -1: any of the codes a run can end with
  std::string text;  // part of standard output or error ("" for no check)
  // The default lets most rows leave out the extra options.
  std::vector<std::string> args = {};
};

TEST(BadInput, GarbageAsAScript) {
  // Made of letters, quotes, operators, digits and line ends, so noise drawn from it forms words
  // and expressions far more often than raw bytes do.
  const std::string script_chars = "letgosubifthen\"'();:=+-*/<>&|\\ \n\r\t0123456789abcxyz";
  // The row with a zero byte passes its length, 27, since a string made from the bare literal
  // would stop at the zero after 11 characters and lose the "quit" line. The longest noise has
  // 19000 bytes, which keeps it under the size limit that the start-up test checks.
  const GarbageCase cases[] = {
      {"every byte value once", every_byte(), -1, ""},
      {"zero bytes only", std::string(500, '\0'), 10, "RUNTIME: run over last line"},
      {"carriage returns alone end lines", "let a = 'x'\rif strcmp(a, 'x') = 0 then\rquit\rendif\r", 0, ""},
      {"a zero byte ends the text of its line", std::string("let a = 'x'\0junk junk\nquit\n", 27), 0, ""},
      {"an unterminated string", "let a = \"abc\nquit\n", -1, ""},
      {"only a label colon", ":", 20, "RUNTIME: ident expected"},
      {"random bytes 1", noise(1, 3000), -1, ""},
      {"random bytes 2", noise(2, 19000), -1, ""},
      {"random script-like text 1", noise(3, 4000, script_chars), -1, ""},
      {"random script-like text 2", noise(4, 4000, script_chars), -1, ""},
      {"random script-like text 3", noise(5, 12000, script_chars), -1, ""},
      {"random bytes traced by the scanner", noise(6, 3000), -1, "", {"--env", "DEBUG=1"}},
      {"random script-like text traced", noise(7, 3000, script_chars), -1, "", {"--env", "DEBUG=1"}},
  };
  for (const GarbageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Random text may form an endless loop; the step limit makes such a run end.
    std::vector<std::string> args = {"--max-steps", "20000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_script(c.script, "", args);
    if (c.code >= 0) {
      EXPECT_EQ(r.exit_code, c.code) << r.err;
    } else {
      // How noise ends cannot be told in advance, so any of these codes will do, but no other.
      EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 3 || r.exit_code == 4 || r.exit_code == 10 ||
                  r.exit_code == 20)
          << r.exit_code;
    }
    if (!c.text.empty()) {
      EXPECT_TRUE(contains(r.out + r.err, c.text)) << r.out << r.err;
    }
    // A fatal run-time error always says which one on standard error.
    if ((r.exit_code == 10 || r.exit_code == 20) && !contains(r.out, "ERROR: ")) {
      // The condition leaves out start-up failures, which put their "ERROR: " line on standard
      // output instead.
      EXPECT_TRUE(r.err.rfind("dosinst: ", 0) == 0) << r.err;
    }
    // An assertion and not an expectation, because the next line needs at least one screen.
    ASSERT_FALSE(r.screens.empty());
    EXPECT_EQ(r.last_screen().size(), 25u);
  }
}

// --- program files with linked records

void put_u16(std::string& s, size_t at, uint16_t v) {
  // Low byte first. The bytes are overwritten in place, so the string must already reach past `at
  // + 1`.
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Low byte first: 512 becomes the bytes 00 02 00 00.
std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// An MZ stub of 512 bytes whose header puts the first record at `first`.
std::string mz_stub(uint32_t first = 512) {
  std::string s(512, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  // The offset is split into a remainder and a count of 512-byte pages: 512 gives 0 and 1, 40000
  // gives 64 and 78. The stub stays 512 bytes long whatever the header says, so a large value
  // points past the end of the file.
  put_u16(s, 2, static_cast<uint16_t>(first % 512));
  put_u16(s, 4, static_cast<uint16_t>(first / 512));
  return s;
}

// Builds one record: 6 bytes of magic, the offset of the next record, the length, 12 bytes of
// name, a zero byte and the data. The length is passed separately so that a case can claim more
// data than there is.
std::string record(uint32_t next, const std::string& name, const std::string& data, uint32_t length_field) {
  std::string r = "LINKIO" + u32(next) + u32(length_field);
  // Longer names are cut and shorter ones filled with zeros, as the data must start at a fixed
  // distance from the record's start.
  std::string field = name.substr(0, 12);
  field.resize(12, '\0');
  return r + field + std::string(1, '\0') + data;
}

// A sound record, whose length field matches its data.
std::string record(uint32_t next, const std::string& name, const std::string& data) {
  return record(next, name, data, static_cast<uint32_t>(data.size()));
}

constexpr uint32_t LAST = 0xFFFFFFFF;
// 6 + 4 + 4 + 12 + 1, the bytes `record` puts before the data; the two must change together, or
// the computed offsets miss the records.
constexpr uint32_t HEADER = 27;

struct ChainCase {
  const char* name;
  std::string program;
  int code;
  std::string out;  // part of standard output
};

TEST(BadInput, BrokenRecordChains) {
  const std::string linked = "echo \"linked\"\nquit\n";
  // 512 + 27 + 3 = 542, counted from the start of the file.
  const uint32_t second = 512 + HEADER + 3;  // after a first record of 3 data bytes
  // A chain that breaks before the script is found falls back to the script on the disk with code
  // 0. Once SELF.SCR is found, a wrong length is fatal with code 10. The offset `second + 5` is
  // 547, the last letter of the second record's magic, so no record is recognised there. The
  // length 0xFFFFFFF0 would be -16 if it were taken as a signed number.
  const ChainCase cases[] = {
      {"a sound chain finds the linked script", mz_stub() + record(second, "OTHER.DAT", "abc") +
                                                    record(LAST, "SELF.SCR", linked),
       0, "linked\n"},
      {"a next offset into garbage ends the search",
       mz_stub() + record(second + 5, "OTHER.DAT", "abc") + record(LAST, "SELF.SCR", linked), 0, "disk\n"},
      {"a next offset past the end of the file", mz_stub() + record(1u << 30, "OTHER.DAT", "abc"), 0, "disk\n"},
      {"a record that points at itself", mz_stub() + record(512, "OTHER.DAT", "abc"), 0, "disk\n"},
      {"two records that point at each other",
       mz_stub() + record(second, "A.DAT", "abc") + record(512, "B.DAT", "xyz"), 0, "disk\n"},
      {"a header that places the first record past the end", mz_stub(40000) + record(LAST, "SELF.SCR", linked), 0,
       "disk\n"},
      {"a header cut short after the magic", mz_stub() + "LINKIO" + u32(LAST), 0, "disk\n"},
      {"a program file shorter than its header", std::string("MZ"), 0, "disk\n"},
      {"a linked script longer than the file holds", mz_stub() + record(LAST, "SELF.SCR", linked, 5000), 10,
       "ERROR: Read error while reading script.\n"},
      {"a linked script of a huge length", mz_stub() + record(LAST, "SELF.SCR", linked, 0xFFFFFFF0u), 10,
       "ERROR: Script file too large.\n"},
      {"a linked script of 65535 bytes", mz_stub() + record(LAST, "SELF.SCR", linked, 65535), 10,
       "ERROR: Script file too large.\n"},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("INSTALL.EXE", c.program);
    // Each case has a script on the disk too, and the echoed word tells which of the two ran.
    dir.write("INSTALL.SCR", "echo \"disk\"\nquit\n");
    const RunResult r =
        run_dosinst({"--drive", "C=" + dir.path(), "--program", (std::filesystem::path(dir.path()) / "INSTALL.EXE").string()});
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_TRUE(contains(r.out, c.out)) << r.out;
  }
}

// Commands that read linked records meet the broken chains too.
TEST(BadInput, LinkedNamesOnALoopingChain) {
  struct Case {
    const char* script;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {"list \":NOPE.TXT\"\nquit\n", 20, "RUNTIME: list(:NOPE.TXT) failed"},
      {"extract \":NOPE.AR\" \"C:\\\"\nquit\n", 10, "UNPACK: Can't find linked NOPE.AR"},
      {"list \":NOPE.TXT\"\nquit\n:ErrList\necho _p1\nreturn\n", 0, ""},
  };
  const uint32_t second = 512 + HEADER + 3;
  // The first record leads to 542 and the second back to 512. None of the scripts asks for a name
  // in this chain, so a search has to notice the loop to end at all.
  const std::string looping = mz_stub() + record(second, "A.DAT", "abc") + record(512, "B.DAT", "xyz");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    dir.write("INSTALL.EXE", looping);
    dir.write("INSTALL.SCR", c.script);
    const RunResult r = run_dosinst(
        {"--drive", "C=" + dir.path(), "--program", (std::filesystem::path(dir.path()) / "INSTALL.EXE").string()});
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (c.err.empty()) {
      // An empty `err` demands that nothing is written there: with an ErrList label, the failed
      // command is left to the script.
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    }
  }
}

}  // namespace
}  // namespace dosinst::test
