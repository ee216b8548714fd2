// The handle cache: what a handle wrote is seen by every other handle and
// path call at once, the file pointer and the length count the cached
// bytes, and a write that fails on its way to the disk fails the handle's
// close at the latest.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <string>

#include "dos_fixture.h"
#include "files/file_copy.h"
#include "files/replacement.h"

namespace dosinst::test {
namespace {

// Bytes that differ at every offset of a block, so a misplaced block shows.
std::string pattern(size_t size, char salt) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251 + salt) & 0xFF);
  return s;
}

// Writes `bytes` through the handle in pieces of `piece`; the first error.
int write_all(Dos& dos, uint16_t h, const std::string& bytes, size_t piece) {
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const auto n = static_cast<uint16_t>(std::min(piece, bytes.size() - at));
    uint16_t written = 0;
    if (int rc = dos.write(h, bytes.data() + at, n, written)) return rc;
    if (written != n) return doserr::DISK_FULL;
  }
  return doserr::OK;
}

// Reads `size` bytes from the handle's position in pieces of `piece`.
std::string read_some(Dos& dos, uint16_t h, size_t size, size_t piece) {
  std::string out;
  std::string buf(piece, '\0');
  while (out.size() < size) {
    uint16_t got = 0;
    const auto n = static_cast<uint16_t>(std::min(piece, size - out.size()));
    if (dos.read(h, buf.data(), n, got) != doserr::OK || got == 0) break;
    out.append(buf.data(), got);
  }
  return out;
}

uint32_t seek_to(Dos& dos, uint16_t h, int32_t offset, int whence) {
  uint32_t pos = 0xDEADBEEF;
  EXPECT_EQ(dos.seek(h, offset, whence, pos), doserr::OK);
  return pos;
}

struct ShareCase {
  const char* name;
  size_t size;   // bytes written before the other handle reads
  size_t piece;  // size of each write
};

TEST(DosCache, AnotherHandleReadsWhatWasWrittenBeforeTheClose) {
  const ShareCase cases[] = {
      {"a few bytes", 11, 11},
      {"less than a cache block", 10000, 4096},
      {"exactly one cache block", 65536, 4096},
      {"several blocks, odd pieces", 200003, 999},
  };
  for (const ShareCase& c : cases) {
    for (bool reader_first : {false, true}) {  // opened before or after the writes
      const std::string what = std::string(c.name) + (reader_first ? ", reader opened first" : "");
      DosFixture f;
      const std::string data = pattern(c.size, 1);
      uint16_t w = 0, r = 0;
      ASSERT_EQ(f.dos->create("C:\\SHARED.DAT", 0, w), 0) << what;
      int rc_open = reader_first ? f.dos->open("C:\\SHARED.DAT", 0, r) : 0;
      ASSERT_EQ(write_all(*f.dos, w, data, c.piece), 0) << what;
      if (!reader_first) rc_open = f.dos->open("C:\\SHARED.DAT", 0, r);
      ASSERT_EQ(rc_open, 0) << what;
      uint32_t len = 0;
      ASSERT_EQ(f.dos->length(r, len), 0) << what;
      EXPECT_EQ(len, c.size) << what;
      EXPECT_EQ(read_some(*f.dos, r, c.size + 10, 1000), data) << what;
      EXPECT_EQ(f.dos->close(r), 0) << what;
      EXPECT_EQ(f.dos->close(w), 0) << what;
      EXPECT_EQ(f.c.read("SHARED.DAT"), data) << what;
    }
  }
}

TEST(DosCache, AReaderForgetsWhatItReadAheadWhenAnotherHandleWrites) {
  DosFixture f;
  const std::string old_bytes = pattern(100000, 2);
  f.c.write("FILE.DAT", old_bytes);
  uint16_t r = 0, w = 0;
  ASSERT_EQ(f.dos->open("C:\\FILE.DAT", 2, w), 0);
  ASSERT_EQ(f.dos->open("C:\\FILE.DAT", 0, r), 0);
  ASSERT_EQ(read_some(*f.dos, r, 10, 10), old_bytes.substr(0, 10));  // the reader now holds a block
  ASSERT_EQ(seek_to(*f.dos, w, 20, 0), 20u);
  ASSERT_EQ(write_all(*f.dos, w, "NEW BYTES", 9), 0);
  // The reader goes on where it was and meets the new bytes.
  EXPECT_EQ(read_some(*f.dos, r, 30, 7), old_bytes.substr(10, 10) + "NEW BYTES" + old_bytes.substr(29, 11));
  f.dos->close(w);
  f.dos->close(r);
}

TEST(DosCache, PathCallsSeeCachedWrites) {
  DosFixture f;
  f.c.mkdir("DIR");
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\DIR\\OUT.TXT", 0, h), 0);
  ASSERT_EQ(write_all(*f.dos, h, std::string(5000, 'x'), 4096), 0);
  // The search reports the size with the cached bytes ...
  FindData found;
  ASSERT_EQ(f.dos->find_first("C:\\DIR\\*.*", 0x21, found), 0);
  EXPECT_EQ(found.size, 5000u);
  // ... and a host program given the host path finds them on the disk.
  std::string host;
  ASSERT_EQ(f.dos->host_path("C:\\DIR\\OUT.TXT", host), 0);
  EXPECT_EQ(f.c.read("DIR/OUT.TXT"), std::string(5000, 'x'));
  // A rename moves the whole file, the handle writes on into it.
  ASSERT_EQ(write_all(*f.dos, h, "tail", 4), 0);
  ASSERT_EQ(f.dos->rename("C:\\DIR\\OUT.TXT", "C:\\DIR\\MOVED.TXT"), 0);
  ASSERT_EQ(write_all(*f.dos, h, "!", 1), 0);
  EXPECT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(f.c.read("DIR/MOVED.TXT"), std::string(5000, 'x') + "tail!");
}

TEST(DosCache, ARecreatedFileIsNotServedFromAnOldReadAhead) {
  DosFixture f;
  f.c.write("CFG.TXT", "the old content of the file");
  uint16_t r = 0, w = 0;
  ASSERT_EQ(f.dos->open("C:\\CFG.TXT", 0, r), 0);
  ASSERT_EQ(read_some(*f.dos, r, 4, 4), "the ");
  ASSERT_EQ(f.dos->create("C:\\CFG.TXT", 0, w), 0);  // truncates
  ASSERT_EQ(write_all(*f.dos, w, "brand new", 9), 0);
  ASSERT_EQ(f.dos->close(w), 0);
  EXPECT_EQ(read_some(*f.dos, r, 100, 100), "d new");
  f.dos->close(r);
}

TEST(DosCache, AfterAHostProgramAHandleReadsWhatTheProgramLeft) {
  struct Case {
    const char* name;
    std::string left;      // the file as the host program leaves it
    std::string expected;  // read on from offset 4
  };
  const Case cases[] = {
      {"rewritten in place", "NEU1\r\nNEU2\r\n", "\r\nNEU2\r\n"},
      {"grown", "ALT1\r\nALT2\r\nNEU3\r\n", "\r\nALT2\r\nNEU3\r\n"},
      {"cut", "ALT1\r\n", "\r\n"},
      {"emptied", "", ""},
  };
  for (const Case& c : cases) {
    DosFixture f;
    f.c.write("LIST.TXT", "ALT1\r\nALT2\r\n");
    uint16_t h = 0;
    ASSERT_EQ(f.dos->open("C:\\LIST.TXT", 0, h), 0) << c.name;
    ASSERT_EQ(read_some(*f.dos, h, 4, 4), "ALT1") << c.name;  // the whole file is read ahead now
    f.dos->host_files_changed();
    f.c.write("LIST.TXT", c.left);  // the program, straight on the host
    f.dos->host_files_changed();
    uint32_t len = 0;
    ASSERT_EQ(f.dos->length(h, len), 0) << c.name;
    EXPECT_EQ(len, c.left.size()) << c.name;
    EXPECT_EQ(read_some(*f.dos, h, 100, 100), c.expected) << c.name;
    EXPECT_EQ(f.dos->close(h), 0) << c.name;
  }
}

TEST(DosCache, BeforeAHostProgramItsFilesHoldEveryCachedWrite) {
  DosFixture f;
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\OUT.TXT", 0, h), 0);
  ASSERT_EQ(write_all(*f.dos, h, "Zeile 1\r\n", 9), 0);
  f.dos->host_files_changed();
  EXPECT_EQ(f.c.read("OUT.TXT"), "Zeile 1\r\n");
  // The handle writes on behind what the program may have added.
  f.c.write("OUT.TXT", "Zeile 1\r\nvom Programm\r\n");
  f.dos->host_files_changed();
  ASSERT_EQ(seek_to(*f.dos, h, 0, 2), 23u);
  ASSERT_EQ(write_all(*f.dos, h, "Ende", 4), 0);
  EXPECT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(f.c.read("OUT.TXT"), "Zeile 1\r\nvom Programm\r\nEnde");
}

struct PointerStep {
  enum Kind { write, seek_set, seek_cur, seek_end, cut } kind;
  std::string bytes;  // for write
  int32_t offset;     // for the seeks
  uint32_t position;  // the file pointer afterwards
  uint32_t length;    // the file length afterwards
};

TEST(DosCache, PointerAndLengthCountCachedBytes) {
  using K = PointerStep::Kind;
  const std::vector<PointerStep> steps = {
      {K::write, std::string(100, 'a'), 0, 100, 100},
      {K::seek_end, "", 0, 100, 100},
      {K::seek_set, "", 40, 40, 100},
      {K::write, "BBBB", 0, 44, 100},        // inside the file: no growth
      {K::seek_cur, "", -4, 40, 100},
      {K::seek_end, "", 10, 110, 100},       // past the end: no growth yet
      {K::write, "CC", 0, 112, 112},         // the gap reads as zeros
      {K::seek_set, "", 50, 50, 112},
      {K::cut, "", 0, 50, 50},               // a write of 0 bytes cuts here
      {K::write, std::string(70000, 'd'), 0, 70050, 70050},  // more than one block
      {K::seek_end, "", -5, 70045, 70050},
  };
  DosFixture f;
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\PTR.DAT", 0, h), 0);
  std::string model;
  uint32_t model_pos = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const PointerStep& s = steps[i];
    uint32_t pos = 0;
    switch (s.kind) {
      case K::write:
        ASSERT_EQ(write_all(*f.dos, h, s.bytes, 4096), 0) << i;
        if (model.size() < model_pos + s.bytes.size()) model.resize(model_pos + s.bytes.size(), '\0');
        model.replace(model_pos, s.bytes.size(), s.bytes);
        model_pos += static_cast<uint32_t>(s.bytes.size());
        pos = seek_to(*f.dos, h, 0, 1);
        break;
      case K::seek_set: pos = model_pos = seek_to(*f.dos, h, s.offset, 0); break;
      case K::seek_cur: pos = model_pos = seek_to(*f.dos, h, s.offset, 1); break;
      case K::seek_end: pos = model_pos = seek_to(*f.dos, h, s.offset, 2); break;
      case K::cut: {
        uint16_t n = 0;
        ASSERT_EQ(f.dos->write(h, "", 0, n), 0) << i;
        model.resize(model_pos);
        pos = seek_to(*f.dos, h, 0, 1);
        break;
      }
    }
    uint32_t len = 0;
    ASSERT_EQ(f.dos->length(h, len), 0) << i;
    EXPECT_EQ(pos, s.position) << "step " << i;
    EXPECT_EQ(len, s.length) << "step " << i;
  }
  // The same handle reads back what it wrote, cached or not.
  ASSERT_EQ(seek_to(*f.dos, h, 0, 0), 0u);
  EXPECT_EQ(read_some(*f.dos, h, model.size() + 1, 3000), model);
  ASSERT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(f.c.read("PTR.DAT"), model);
}

TEST(DosCache, NegativeSeeksFailAndLeaveThePointer) {
  DosFixture f;
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\NEG.DAT", 0, h), 0);
  ASSERT_EQ(write_all(*f.dos, h, "12345", 5), 0);
  uint32_t pos = 0;
  EXPECT_EQ(f.dos->seek(h, -1, 0, pos), doserr::INVALID_FUNCTION);
  EXPECT_EQ(f.dos->seek(h, -6, 1, pos), doserr::INVALID_FUNCTION);
  EXPECT_EQ(f.dos->seek(h, -6, 2, pos), doserr::INVALID_FUNCTION);
  EXPECT_EQ(f.dos->seek(h, 0, 3, pos), doserr::INVALID_FUNCTION);
  EXPECT_EQ(seek_to(*f.dos, h, 0, 1), 5u);
  f.dos->close(h);
}

struct DeferredCase {
  const char* name;
  size_t size;          // bytes written in pieces of 4096
  int skip;             // disk writes that succeed first
  bool write_fails;     // does one of the writes already report it?
};

TEST(DosCache, AFailedDiskWriteSurfacesAtTheLatestOnClose) {
  const DeferredCase cases[] = {
      {"small file: only the close writes", 5000, 0, false},
      {"large file: the write after a full block", 200000, 0, true},
      {"large file: the last block", 200000, 3, false},
  };
  for (const DeferredCase& c : cases) {
    for (int error : {doserr::DISK_FULL, doserr::WRITE_FAULT}) {
      DosFixture f;
      f.dos->inject_fault({DosOp::disk_write, "OUT", error, c.skip, 1});
      uint16_t h = 0;
      ASSERT_EQ(f.dos->create("C:\\OUT.DAT", 0, h), 0) << c.name;
      const int rc_write = write_all(*f.dos, h, pattern(c.size, 3), 4096);
      if (c.write_fails) {
        EXPECT_EQ(rc_write, error) << c.name;
        // The failure sticks: later writes report it as well.
        uint16_t n = 0;
        EXPECT_EQ(f.dos->write(h, "x", 1, n), error) << c.name;
        EXPECT_EQ(n, 0) << c.name;
      } else {
        EXPECT_EQ(rc_write, 0) << c.name;
      }
      EXPECT_EQ(f.dos->close(h), error) << c.name;
      EXPECT_EQ(f.dos->close(h), doserr::INVALID_HANDLE) << c.name;  // released anyway
    }
  }
}

TEST(DosCache, AFailureOfAnotherHandlesFlushStaysWithThatHandle) {
  DosFixture f;
  f.dos->inject_fault({DosOp::disk_write, "A.DAT", doserr::DISK_FULL, 0, 1});
  uint16_t a = 0, b = 0;
  ASSERT_EQ(f.dos->create("C:\\A.DAT", 0, a), 0);
  ASSERT_EQ(write_all(*f.dos, a, "lost", 4), 0);
  // Opening B puts A's data on the disk, which fails: B itself is fine.
  ASSERT_EQ(f.dos->create("C:\\B.DAT", 0, b), 0);
  ASSERT_EQ(write_all(*f.dos, b, "kept", 4), 0);
  EXPECT_EQ(f.dos->close(b), 0);
  EXPECT_EQ(f.dos->close(a), doserr::DISK_FULL);
  EXPECT_EQ(f.c.read("B.DAT"), "kept");
}

TEST(DosCache, HandlesLeftOpenAreWrittenWhenTheDosEnds) {
  TempDir keep;
  {
    DosConfig config;
    config.drives.push_back(mapped('C', keep.path()));
    Dos dos(config);
    uint16_t h = 0;
    ASSERT_EQ(dos.create("C:\\OPEN.TXT", 0, h), 0);
    ASSERT_EQ(write_all(dos, h, "never closed", 12), 0);
  }
  EXPECT_EQ(keep.read("OPEN.TXT"), "never closed");
}

TEST(DosCache, ACopyWhoseDataCannotReachTheDiskFailsAndLeavesNoTarget) {
  const std::string source = pattern(300000, 4);
  TempNames names;
  for (int skip : {0, 2, 4}) {  // the first, a middle and the last block of the copy
    DosFixture f;
    f.c.write("SRC.DAT", source);
    // The copy's data go into its temporary file ("$CP....TMP").
    f.dos->inject_fault({DosOp::disk_write, "$CP", doserr::DISK_FULL, skip, -1});
    EXPECT_FALSE(copy_file(*f.dos, names, nullptr, "C:\\SRC.DAT", "C:\\DST.DAT")) << skip;
    EXPECT_FALSE(f.c.exists("DST.DAT")) << skip;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.c.path()), {}), 1) << "a temporary file was left";
    EXPECT_EQ(f.c.read("SRC.DAT"), source) << skip;
  }
  DosFixture f;
  f.c.write("SRC.DAT", source);
  EXPECT_TRUE(copy_file(*f.dos, names, nullptr, "C:\\SRC.DAT", "C:\\DST.DAT"));
  EXPECT_EQ(f.c.read("DST.DAT"), source);
}

}  // namespace
}  // namespace dosinst::test
