// The scrambling pair found from a record's own bytes: records scrambled
// with a table of pairs, over script sizes from 64 KB down to the smallest
// size the search decides reliably (48 bytes: every 48-byte window that
// starts at a line of the sample script comes back with its pair); shorter
// records and data that is no text are reported, never "recovered".
#include "startup/scramble_key.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dosinst::scramble {
namespace {

// An installer script of the usual kind: commands, German texts in quotes,
// a few umlauts (code page 437), CR LF line ends.
const std::string SCRIPT =
    "back \" BEISPIEL 2.1 - Installation\" \"Muster GmbH\" \"F1 Hilfe\"\r\n"
    "sethelp \"Hilfe\"\r\n"
    "let ZIEL = \"BEISPIEL\"\r\n"
    "let anzahl& = 0\r\n"
    "msg \" Willkommen \"\r\n"
    "    \"Dieses Programm installiert BEISPIEL 2.1|\"\r\n"
    "    \"auf Ihrer Festplatte.\"\r\n"
    "msgopt \"W\" \" ~W~eiter \" Weiter\r\n"
    "       \"E\" \" ~E~nde \" Ende\r\n"
    "endmsg\r\n"
    ":Weiter\r\n"
    "gethd\r\n"
    "if diskfree(hd) < 300*1024 then\r\n"
    "  msg \" Fehler \" \"Nicht gen\x81gend Platz auf \" + hd\r\n"
    "  goto \"Ende\"\r\n"
    "endif\r\n"
    "let pfad = hd + \"\\\" + ZIEL\r\n"
    "md pfad\r\n"
    "cd pfad\r\n"
    "extract \":daten.AR\" pfad\r\n"
    "modopen \"C:\\AUTOEXEC.BAT\"\r\n"
    "modpath pfad\r\n"
    "modclose\r\n"
    "list \"LIESMICH.TXT\"\r\n"
    "echo \"Fertig. Starten Sie das Programm mit BEISPIEL.\"\r\n"
    ":Ende\r\n"
    "quit\r\n";

std::string script_of_size(size_t size) {
  std::string s;
  while (s.size() < size) s += SCRIPT;
  return s.substr(0, size);
}

std::string scrambled(std::string text, KeyPair k) {
  apply(k, text);
  return text;
}

std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// M even and odd, A = 0, M = 0, M = 1, our own pair, and neighbours of ours
// that differ in one bit.
const KeyPair PAIRS[] = {{0x6D, 0x35}, {0x4B, 0x17}, {0x22, 0x90}, {0x00, 0x00}, {0x00, 0x35}, {0x01, 0x00},
                         {0x01, 0xC4}, {0x80, 0x80}, {0xFE, 0xFF}, {0x6C, 0x35}, {0x6D, 0x34}, {0x33, 0x00}};

TEST(ScrambleKey, RecoversEveryPairAtEverySize) {
  for (const KeyPair k : PAIRS) {
    for (size_t size : {48, 64, 100, 256, 1000, 4096, 20000, 65534}) {
      SCOPED_TRACE(pair_text(k) + " size " + std::to_string(size));
      const std::string stored = scrambled(script_of_size(size), k);
      const KeyResult r = find_key(bytes(stored));
      ASSERT_NE(r.verdict, Verdict::no_key) << candidates_text(r.candidates);
      EXPECT_EQ(r.pair, k);
      EXPECT_EQ(r.verdict, k == own_pair() ? Verdict::own_pair : Verdict::recovered);
    }
  }
}

// The smallest size decided reliably: every 48-byte window that begins at a
// line of the script, under every pair of the table.
TEST(ScrambleKey, EveryWindowOfTheSmallestReliableSizeIsDecided) {
  constexpr size_t SMALLEST = 48;
  const std::string text = SCRIPT + SCRIPT;
  for (size_t start = 0; start < SCRIPT.size(); start = text.find('\n', start) + 1) {
    const std::string window = text.substr(start, SMALLEST);
    if (!reads_as_script(bytes(window))) continue;  // a window without a command is no script
    for (const KeyPair k : PAIRS) {
      const KeyResult r = find_key(bytes(scrambled(window, k)));
      EXPECT_NE(r.verdict, Verdict::no_key) << pair_text(k) << " at " << start;
      EXPECT_EQ(r.pair, k) << pair_text(k) << " at " << start;
    }
  }
}

// Below that size the search may not decide, but it never decides wrong:
// a record is then reported, never read with the wrong pair.
TEST(ScrambleKey, ShortRecordsAreDecidedRightOrNotAtAll) {
  int undecided = 0;
  for (size_t size : {4, 8, 16, 32}) {
    for (size_t start = 0; start + size < SCRIPT.size(); start = SCRIPT.find('\n', start) + 1) {
      const std::string window = SCRIPT.substr(start, size);
      for (const KeyPair k : PAIRS) {
        if (k == own_pair()) continue;
        const KeyResult r = search_key(bytes(scrambled(window, k)));
        if (r.verdict == Verdict::no_key) {
          ++undecided;
          EXPECT_FALSE(r.candidates.empty());
        } else {
          EXPECT_EQ(r.pair, k) << "size " << size << " at " << start << ": " << window;
        }
      }
    }
  }
  EXPECT_GT(undecided, 0);  // the tiny sizes are too short to decide
}

TEST(ScrambleKey, TooShortToDecide) {
  const KeyResult r = find_key(bytes(scrambled("quit", KeyPair{0x4B, 0x17})));
  EXPECT_EQ(r.verdict, Verdict::no_key);
  EXPECT_FALSE(r.candidates.empty());
  EXPECT_EQ(find_key(bytes(std::string())).verdict, Verdict::no_key);
}

// Data that is no text under any pair is not "recovered" into garbage:
// random bytes, an archive-like header with compressed data, zeros and a
// counting sequence stored with scrambling.
TEST(ScrambleKey, BinaryDataIsNotRecovered) {
  std::mt19937 rng(7);
  std::vector<std::string> binaries;
  for (size_t size : {64, 500, 4096, 65534}) {
    std::string b(size, '\0');
    for (char& c : b) c = static_cast<char>(rng());
    binaries.push_back(b);
  }
  std::string counting(4096, '\0');
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i * 7);
  binaries.push_back(counting);
  binaries.push_back(std::string(4096, '\0'));
  binaries.push_back(std::string("\x1f\x7azjq5!") + binaries[1]);
  for (const std::string& b : binaries) {
    for (const KeyPair k : {PAIRS[0], PAIRS[1], PAIRS[2], PAIRS[3], PAIRS[5], PAIRS[7]}) {
      for (Content what : {Content::script, Content::text}) {
        const KeyResult r = find_key(bytes(scrambled(b, k)), what);
        EXPECT_EQ(r.verdict, Verdict::no_key) << pair_text(k) << " size " << b.size() << " got " << pair_text(r.pair);
      }
    }
  }
}

// A text record with no command in it (a read-me) reads as text, not as a
// script.
TEST(ScrambleKey, PlainTextIsTextButNoScript) {
  const std::string readme =
      "BEISPIEL 2.1\r\n\r\nDieses Programm zeigt den Sternenhimmel.\r\nStarten Sie es mit BEISPIEL.\r\n"
      "Viel Vergn\x81gen!\r\n";
  const KeyPair k{0x4B, 0x17};
  EXPECT_EQ(find_key(bytes(scrambled(readme, k)), Content::script).verdict, Verdict::no_key);
  const KeyResult r = find_key(bytes(scrambled(readme, k)), Content::text);
  EXPECT_EQ(r.verdict, Verdict::recovered);
  EXPECT_EQ(r.pair, k);
}

TEST(ScrambleKey, ReadsAsScript) {
  struct Case {
    std::string text;
    bool script;
  };
  const Case cases[] = {
      {"quit", true},
      {"  msg \"Hallo\"\r\nquit\r\n", true},
      {"; nur ein Kommentar\r\n", false},
      {"Hallo Welt\r\n", false},
      {"quit\r\n\x1a", true},                        // the Ctrl-Z that ends a text file
      {"quit\r\n\x1a\x1a\x1a\x1a", true},              // or pads it
      {std::string("quit\r\n\x1a\x01\x02\x03\x04\x05\x06\x07", 14), false},  // not with data behind it
      {std::string("quit\x01\x02\x03\x04\r\n", 10), false},
      {std::string(300, 'a') + " quit", false},  // no line ends in 300 bytes
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reads_as_script(bytes(c.text)), c.script) << c.text;
}

TEST(ScrambleKey, ParsesPairs) {
  struct Case {
    const char* text;
    bool ok;
    KeyPair pair;
  };
  const Case cases[] = {
      {"109,53", true, {109, 53}},   {"0x6D,0x35", true, {0x6D, 0x35}}, {"0X6d,0", true, {0x6D, 0}},
      {"255,255", true, {255, 255}}, {"256,0", false, {}},              {"1", false, {}},
      {"1,", false, {}},             {",1", false, {}},                 {"0x,1", false, {}},
      {"-1,2", false, {}},           {"1,2,3", false, {}},              {"a,b", false, {}},
  };
  for (const Case& c : cases) {
    KeyPair k;
    std::string error;
    EXPECT_EQ(parse_pair(c.text, k, error), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(k, c.pair) << c.text;
    else EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
}

TEST(ScrambleKey, ApplyIsItsOwnInverseFromAnyOffset) {
  const std::string text = script_of_size(1000);
  const KeyPair k{0x4B, 0x17};
  std::string whole = scrambled(text, k);
  std::string pieces = text;
  apply(k, reinterpret_cast<uint8_t*>(pieces.data()), 300, 0);
  apply(k, reinterpret_cast<uint8_t*>(pieces.data()) + 300, 700, 300);
  EXPECT_EQ(pieces, whole);
  apply(k, whole);
  EXPECT_EQ(whole, text);
  EXPECT_EQ(key_at(k, 256 + 5), key_at(k, 5));
}

}  // namespace
}  // namespace dosinst::scramble
