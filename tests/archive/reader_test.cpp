// Member headers, member selection and unpacking whole archives: members
// made by the published -lh5- compressor must come out byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/member_data.h"
#include "archive/member_header.h"
#include "block_builder.h"

namespace dosinst {
namespace {

// Feeds archives held in memory through the header reader and the unpacker and compares names,
// data and checksums with known members. read_member_header leaves the input at the member's data,
// and unpack_member has to consume exactly the packed size so that the next header is found. The
// CRC table must be built before either is used. Name matching and the choice of output names are
// tested on their own, without an archive.
std::string fixture(const std::string& name) {
  std::ifstream f(std::string(DOSINST_SOURCE_DIR) + "/tests/fixtures/archive/" + name, std::ios::binary);
  EXPECT_TRUE(f) << name;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Member {
  std::string name;
  std::string data;
  bool crc_ok;
};

// One Unpacker serves all members, so its CRC value has to be compared before the next member
// reuses it. The loop ends on a header sum error just as on a normal end; callers therefore check
// the number of members too.
std::vector<Member> unpack_all(const std::string& archive) {
  MemoryInput in(archive);
  Unpacker u;
  build_crc_table(u.crc);
  std::vector<Member> members;
  MemberHeader h;
  while (read_member_header(in, u.crc, h) == HeaderRead::member) {
    EXPECT_TRUE(h.method_known()) << h.name;
    MemoryOutput out;
    EXPECT_EQ(unpack_member(in, h, u, out), UnpackResult::ok) << h.name;
    members.push_back({h.name, out.bytes(), u.crc.value == h.crc});
  }
  return members;
}

// Sets the method digit of every member and fixes the header sums.
std::string with_method_digit(std::string archive, char from, char to) {
  size_t pos = 0;
  while (pos < archive.size() && archive[pos] != 0) {
    size_t size = static_cast<uint8_t>(archive[pos]);
    // The digit is at offset 5: the size byte, the sum byte and three method characters come
    // before it.
    if (archive[pos + 5] == from) archive[pos + 5] = to;
    unsigned sum = 0;
    // The size byte counts neither itself nor the sum, so summing starts at offset 2. Changing '5'
    // to '4' lowers the sum by one, and without the new sum the reader would reject the header.
    for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t>(archive[pos + 2 + i]);
    archive[pos + 1] = static_cast<char>(sum);
    uint32_t packed = 0;
    // The packed size is stored low byte first, so the loop starts at its highest byte, offset 10,
    // and works down to 7.
    for (int i = 3; i >= 0; --i) packed = packed << 8 | static_cast<uint8_t>(archive[pos + 7 + i]);
    pos += 2 + size + packed;
  }
  return archive;
}

TEST(Reader, PeerArchiveUnpacksByteForByteWithMethod4And5) {
  const std::string archive = fixture("peer/JLHA.AR");
  // The digit '5' leaves the archive unchanged, while '4' relabels the same streams, which must
  // decode to the same bytes.
  for (char digit : {'5', '4'}) {
    auto members = unpack_all(with_method_digit(archive, '5', digit));
    ASSERT_EQ(members.size(), 5u);
    for (const Member& m : members) {
      EXPECT_TRUE(m.crc_ok) << m.name;
      EXPECT_EQ(m.data, fixture("peer/" + m.name)) << m.name << " method " << digit;
    }
  }
}

TEST(Reader, HeaderSumAndEnd) {
  const std::string archive = fixture("peer/JLHA.AR");
  struct Case {
    const char* what;
    std::string bytes;
    HeaderRead expected;
  };
  std::string bad_sum = archive;
  bad_sum[1] = static_cast<char>(bad_sum[1] + 1);
  // The size byte still promises the full header, so 20 bytes are too few. This counts as a sum
  // error and not as the end of the archive.
  std::string short_header = archive.substr(0, 20);
  std::vector<Case> cases = {
      {"valid", archive, HeaderRead::member},
      {"zero byte", std::string(1, '\0'), HeaderRead::end},
      {"end of file", "", HeaderRead::end},
      {"checksum off by one", bad_sum, HeaderRead::sum_error},
      {"header cut short", short_header, HeaderRead::sum_error},
  };
  for (const Case& c : cases) {
    MemoryInput in(c.bytes);
    Crc16 crc;
    build_crc_table(crc);
    MemberHeader h;
    EXPECT_EQ(read_member_header(in, crc, h), c.expected) << c.what;
  }
}

TEST(Reader, HeaderFields) {
  MemoryInput in(fixture("peer/JLHA.AR"));
  Crc16 crc;
  build_crc_table(crc);
  MemberHeader h;
  ASSERT_EQ(read_member_header(in, crc, h), HeaderRead::member);
  EXPECT_EQ(h.name, "README.TXT");
  EXPECT_EQ(h.unpacked, fixture("peer/README.TXT").size());
  EXPECT_EQ(h.method_byte(), '5');
  EXPECT_TRUE(h.method_known());
  // The header bytes are kept without the size and sum bytes, so the digit at offset 5 in the
  // archive is at index 3 here.
  h.bytes[3] = '6';
  EXPECT_FALSE(h.method_known());
}

TEST(Reader, PatternMatching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // The dot is an ordinary character, so *.* refuses README, and a question mark takes exactly one
  // character. Backslashes are not special either, which lets a star run across SUB\. The long row
  // of A's has no match, and a matcher that retries every star at every position would take far
  // too long to find that out.
  const Case cases[] = {
      {"README.TXT", "*.*", true},
      {"README", "*.*", false},
      {"readme.txt", "README.TXT", true},
      {"README.TXT", "readme.*", true},
      {"SUB\\FILE.DAT", "FILE.DAT", false},
      {"SUB\\FILE.DAT", "*FILE.DAT", true},
      {"SUB\\FILE.DAT", "*.*", true},
      {"A.B.C", "*.C", true},
      {"ABC", "A?C", true},
      {"AC", "A?C", false},
      {"ABCD", "A?C", false},
      {"ABC", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", "*A*A*A*A*A*A*A*A*A*A*C", false},
      {"XAYBZ", "*A*B*", true},
      {"XAYBZ", "*B*A*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(match_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(Reader, MemberFileNames) {
  struct Case {
    const char* stored;
    const char* file;
    bool usable;
  };
  // The name starts after the last backslash, slash or colon. What remains is unusable when it is
  // empty, "." or "..", since none of these can name a file.
  const Case cases[] = {
      {"FILE.DAT", "FILE.DAT", true},     {"SUB\\FILE.DAT", "FILE.DAT", true}, {"..\\..\\EVIL.BAT", "EVIL.BAT", true},
      {"C:EVIL.BAT", "EVIL.BAT", true},   {"a/b/c.txt", "c.txt", true},        {"DIR\\", "", false},
      {"..", "..", false},                {"X\\.", ".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(member_file_name(c.stored), c.file) << c.stored;
    EXPECT_EQ(usable_file_name(member_file_name(c.stored)), c.usable) << c.stored;
  }
}

TEST(Reader, StoredMemberAndPaddingBehindCompressedData) {
  // A stored member followed by a compressed one whose data carry 3 bytes
  // of padding: the next header must still be found.
  Crc16 crc;
  build_crc_table(crc);
  // Collects the header without its first two bytes, because the size and the sum can be computed
  // only once the rest is complete. A.TXT gives 5 + 12 + 2 + 1 + 5 + 2 + 3 = 30 bytes, and the sum
  // keeps only its low 8 bits.
  auto header = [](char digit, uint32_t packed, uint32_t size, const std::string& name, uint16_t member_crc) {
    std::string h = std::string("zjq") + digit + "!";
    for (uint32_t v : {packed, size, 0u}) for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
    h += std::string("\x20\x01", 2);
    h.push_back(static_cast<char>(name.size()));
    h += name;
    h.push_back(static_cast<char>(member_crc));
    h.push_back(static_cast<char>(member_crc >> 8));
    h += std::string("\x20\0\0", 3);
    unsigned sum = 0;
    for (char c : h) sum += static_cast<uint8_t>(c);
    return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum) + h;
  };
  auto crc_of = [&crc](const std::string& s) {
    // The lambda shares one Crc16 between calls, so the sum of the previous text has to be cleared
    // first.
    crc.value = 0;
    crc_update(crc, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return crc.value;
  };
  // Single-code block: 4 x 'Q'.
  test::BitWriter w;
  // A count of 0 announces a single code whose symbol follows, and such a code takes no bits in
  // the data. The block thus consists of its header alone: 52 bits, which finish() pads to 7
  // bytes.
  for (auto [bits, value] : {std::pair{16u, 4u}, {5u, 0u}, {5u, 0u}, {9u, 0u}, {9u, 81u}, {4u, 0u}, {4u, 0u}})
    w.put(bits, value);
  const std::string packed = w.finish();
  ASSERT_EQ(packed.size(), 7u);
  // The packed size 10 covers the 7 stream bytes and the 3 of "pad". The decoder has its four
  // bytes without needing the padding, so the unpacker must skip the rest; otherwise the "p" would
  // be taken for the size byte of the next header.
  std::string archive = header('0', 5, 5, "A.TXT", crc_of("hello")) + "hello" +
                        header('5', 10, 4, "B.TXT", crc_of("QQQQ")) + packed + "pad" +
                        header('0', 2, 2, "C.TXT", crc_of("ok")) + "ok" + std::string(1, '\0');
  auto members = unpack_all(archive);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].data, "hello");
  EXPECT_EQ(members[1].data, "QQQQ");
  EXPECT_EQ(members[2].data, "ok");
  for (const Member& m : members) EXPECT_TRUE(m.crc_ok) << m.name;
}

}  // namespace
}  // namespace dosinst
