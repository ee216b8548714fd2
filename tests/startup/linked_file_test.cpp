/*
 * Writes small program files with linked records into a scratch directory and reads them back
 * through linked_open, linked_read and linked_close. mz_with lays out the bytes, Fixture stores
 * them as INSTALL.EXE on an emulated drive C, and read_all collects a record piece by piece. In
 * these tests a name with a leading colon asks for a record, and one without is opened as a DOS
 * file. A name that is not found leaves the LinkedFile closed, while a program file that refuses
 * to open ends the run.
 */
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "support/in_process_run.h"
#include "platform/program_exit.h"
#include "startup/linked_file.h"
#include "startup/linked_record_format.h"
#include "startup/run.h"

namespace dosinst::test {
namespace {

namespace rec = linked_record;

struct Record {
  std::string name, data;
  bool scrambled;
  uint32_t next_override = 0;  // 0: the real next offset
};

// Low byte first, whatever the host's byte order: 700 (0x2BC) becomes BC 02 00 00.
void put32(std::string& s, uint32_t v) {
  for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>(v >> (8 * b)));
}

// An MZ file: `pages` 512-byte pages and `last` bytes in the last one, its
// image filled up to where the header places the records.
std::string mz_with(const std::vector<Record>& records, uint16_t last, uint16_t pages) {
  std::string file = "MZ";
  file.push_back(static_cast<char>(last));
  file.push_back(static_cast<char>(last >> 8));
  file.push_back(static_cast<char>(pages));
  file.push_back(static_cast<char>(pages >> 8));
  file.resize(rec::first_record_offset(last, pages), '\x90');
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    const uint32_t start = static_cast<uint32_t>(file.size());
    // The chain goes by absolute file offsets: the next record starts right behind this one's
    // header and data, and the last one carries LAST.
    uint32_t next = i + 1 == records.size() ? rec::LAST : start + rec::HEADER_SIZE + static_cast<uint32_t>(r.data.size());
    if (r.next_override != 0) next = r.next_override;
    file += rec::MAGIC;
    put32(file, next);
    put32(file, static_cast<uint32_t>(r.data.size()));
    std::string n = r.name;
    n.resize(rec::NAME_SIZE, '\0');
    file += n;
    file.push_back(r.scrambled ? 1 : 0);
    for (size_t p = 0; p < r.data.size(); ++p) {
      char c = r.data[p];
      // The key goes by the position within the record's data, starting at 0 for each record, not
      // by the file offset.
      file.push_back(r.scrambled ? static_cast<char>(c ^ rec::scramble_key(static_cast<uint32_t>(p))) : c);
    }
  }
  return file;
}

// Members are destroyed in reverse order: run goes before the machine it was built on, and the
// directory behind drive C goes last.
struct Fixture {
  explicit Fixture(const std::string& program_bytes) {
    if (!program_bytes.empty()) dir.put("INSTALL.EXE", program_bytes);
    MachineConfig c;
    c.dos.drives = {DriveMapping{'C', dir.path(), DriveType::hard_disk, "", false}};
    machine = std::make_unique<Machine>(c);
    run = std::make_unique<Run>(*machine, command_table());
  }
  // A read that gives 0 or less ends the loop, so a failure shows up as a short string. Each call
  // asks for a full piece even when less is left (3000 bytes in pieces of 7 leave 4 after 428
  // reads), hence the cut to f.length at the end.
  std::string read_all(LinkedFile& f, uint16_t piece) {
    std::string out;
    std::vector<char> buf(piece);
    while (out.size() < f.length) {
      int16_t n = linked_read(*run, f, buf.data(), piece);
      if (n <= 0) break;
      out.append(buf.data(), static_cast<size_t>(n));
    }
    out.resize(std::min<size_t>(out.size(), f.length));
    return out;
  }
  ScratchDir dir;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Run> run;
};

std::string sample(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  return s;
}

TEST(LinkedFile, FindsRecordsByNameWithoutCase) {
  const std::string data = sample(700);
  Fixture fx(mz_with({{"first.txt", "one", false}, {"self.scr", data, true}, {"TWELVECHARS1", "twelve", false}}, 100, 3));
  for (const char* name : {":self.scr", ":SELF.SCR", ":Self.Scr"}) {
    LinkedFile f;
    linked_open(*fx.run, name, f);
    ASSERT_TRUE(linked_is_open(f)) << name;
    EXPECT_EQ(linked_length(f), 700u);
    // The record is the second one: behind the first header, the 3 bytes of "one" and its own
    // header.
    EXPECT_EQ(linked_data_offset(f), rec::first_record_offset(100, 3) + rec::HEADER_SIZE + 3 + rec::HEADER_SIZE);
    EXPECT_EQ(fx.read_all(f, 4096), data);
    linked_close(*fx.run, &f);
    EXPECT_FALSE(linked_is_open(f));
  }
  LinkedFile twelve;
  linked_open(*fx.run, ":twelvechars1", twelve);
  ASSERT_TRUE(linked_is_open(twelve));
  EXPECT_EQ(fx.read_all(twelve, 100), "twelve");
  linked_close(*fx.run, &twelve);
  LinkedFile none;
  linked_open(*fx.run, ":other", none);
  EXPECT_FALSE(linked_is_open(none));
}

TEST(LinkedFile, ScrambledReadInPiecesMatchesWholeRead) {
  const std::string data = sample(3000);
  Fixture fx(mz_with({{"ARCHIVE.AR", data, true}}, 0, 2));
  // Sizes that divide the 3000 bytes evenly, that do not, and one larger than the record: the key
  // position must carry over from read to read.
  for (uint16_t piece : {1, 7, 512, 1000, 4096}) {
    auto f = linked_open(*fx.run, ":archive.ar");
    ASSERT_TRUE(linked_is_open(*f));
    EXPECT_EQ(fx.read_all(*f, piece), data) << piece;
    linked_close(*fx.run, f.get());
  }
}

TEST(LinkedFile, BrokenChainAndNoRecords) {
  // The first record points at bytes that are not a record: the second,
  // intact record is not reachable through the chain.
  std::string file = mz_with({{"a", "x", false}, {"b", "y", false}}, 64, 0);
  Fixture broken([&] {
    std::string f = file;
    const uint32_t bogus = 2;  // inside the MZ header
    // 64 + 6 is the next field of record "a", right behind its magic. It now holds 2, so the walk
    // never gets to "b".
    for (int b = 0; b < 4; ++b) f[64 + 6 + b] = static_cast<char>(bogus >> (8 * b));
    return f;
  }());
  LinkedFile f;
  linked_open(*broken.run, ":b", f);
  EXPECT_FALSE(linked_is_open(f));
  Fixture bare(mz_with({}, 64, 0));
  linked_open(*bare.run, ":SELF.SCR", f);
  EXPECT_FALSE(linked_is_open(f));
}

TEST(LinkedFile, PlainFiles) {
  Fixture fx("");
  fx.dir.put("README.TXT", "plain text");
  LinkedFile f;
  linked_open(*fx.run, "C:\\README.TXT", f);
  ASSERT_TRUE(linked_is_open(f));
  EXPECT_EQ(linked_length(f), 10u);
  EXPECT_EQ(linked_data_offset(f), 0u);
  EXPECT_EQ(fx.read_all(f, 3), "plain text");
  linked_close(*fx.run, &f);
  linked_open(*fx.run, "C:\\MISSING.TXT", f);
  EXPECT_FALSE(linked_is_open(f));
  EXPECT_TRUE(fx.run->screen.console_mode());
  linked_close(*fx.run, nullptr);  // ignored
  // No program file at all: linked names are simply not found.
  linked_open(*fx.run, ":SELF.SCR", f);
  EXPECT_FALSE(linked_is_open(f));
}

TEST(LinkedFile, ProgramFileThatCannotBeOpened) {
  Fixture fx(mz_with({{"SELF.SCR", "quit", false}}, 64, 0));
  // Unlike a missing program file, which only means "not found", one that is there but denies
  // access ends the run with code 10.
  fx.machine->dos.inject_fault(DosFault{DosOp::open, "INSTALL.EXE", doserr::ACCESS_DENIED, 0, -1});
  LinkedFile f;
  try {
    linked_open(*fx.run, ":SELF.SCR", f);
    FAIL() << "expected the run to end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 10);
  }
}

}  // namespace
}  // namespace dosinst::test
