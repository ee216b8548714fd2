// The language reference (docs/language.md) and its man page
// dosinst-script(5): every keyword of the keyword table has an entry in
// both and no entry names anything else, the man page is the one made from
// the reference, and every example runs headless without a fatal error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/keywords.h"
#include "platform/cp437.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string reference() { return slurp(std::string(DOSINST_SOURCE_DIR) + "/docs/language.md"); }
std::string man_page() { return slurp(std::string(DOSINST_SOURCE_DIR) + "/docs/man/dosinst-script.5"); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

struct Example {
  std::string entry;
  std::string keys;
  std::string script;  // UTF-8, as written
  int lines = 0;
};

// Entries are "### word" headings; an example is a ```script block, with
// the keys it needs in a "Keys: `...`" line before it.
struct Reference {
  std::vector<std::string> entries;
  std::vector<Example> examples;
};

Reference read_reference() {
  Reference r;
  std::string entry, keys;
  const std::vector<std::string> lines = lines_of(reference());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("### ", 0) == 0) {
      entry = l.substr(4);
      r.entries.push_back(entry);
      keys.clear();
    } else if (l.rfind("Keys: `", 0) == 0 && l.back() == '`') {
      keys = l.substr(7, l.size() - 8);
    } else if (l == "```script") {
      Example e{entry, keys, "", 0};
      for (++i; i < lines.size() && lines[i] != "```"; ++i, ++e.lines) e.script += lines[i] + "\n";
      r.examples.push_back(e);
      keys.clear();
    }
  }
  return r;
}

std::string utf8_of(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return out;
}

// The man page's text back as written: its escapes undone.
std::string unescaped(const std::string& roff) {
  std::string out;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\') {
      out.push_back(roff[i]);
    } else if (roff.compare(i, 2, "\\e") == 0) {
      out.push_back('\\');
      ++i;
    } else if (roff.compare(i, 2, "\\&") == 0) {
      ++i;
    } else if (roff.compare(i, 3, "\\[u") == 0) {
      const size_t end = roff.find(']', i);
      out += utf8_of(static_cast<uint32_t>(std::stoul(roff.substr(i + 3, end - i - 3), nullptr, 16)));
      i = end;
    } else {
      out.push_back(roff[i]);
    }
  }
  return out;
}

struct ManPage {
  std::vector<std::string> entries;
  std::vector<std::string> examples;
};

ManPage read_man_page() {
  ManPage m;
  const std::vector<std::string> lines = lines_of(man_page());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SS ", 0) == 0) m.entries.push_back(unescaped(lines[i].substr(4)));
    if (lines[i] != ".\\\" example") continue;
    while (i < lines.size() && lines[i] != ".nf") ++i;
    std::string script;
    for (++i; i < lines.size() && lines[i] != ".fi"; ++i) script += unescaped(lines[i]) + "\n";
    m.examples.push_back(script);
  }
  return m;
}

std::set<std::string> keywords() { return {KEYWORD_NAMES.begin(), KEYWORD_NAMES.end()}; }

void expect_one_entry_per_keyword(const std::vector<std::string>& entries, const char* document) {
  SCOPED_TRACE(document);
  std::map<std::string, int> count;
  for (const std::string& e : entries) ++count[e];
  for (const std::string& k : keywords()) EXPECT_EQ(count[k], 1) << "entry of '" << k << "'";
  for (const auto& [e, n] : count) EXPECT_EQ(keywords().count(e), 1u) << "entry '" << e << "' names no keyword";
}

TEST(LanguageReference, EveryKeywordHasOneEntryInBothDocuments) {
  expect_one_entry_per_keyword(read_reference().entries, "docs/language.md");
  expect_one_entry_per_keyword(read_man_page().entries, "dosinst-script.5");
}

TEST(LanguageReference, EveryEntryHasAnExampleOfTwoToFiveLines) {
  const Reference r = read_reference();
  std::set<std::string> with_example;
  for (const Example& e : r.examples) {
    with_example.insert(e.entry);
    EXPECT_GE(e.lines, 2) << e.entry;
    EXPECT_LE(e.lines, 5) << e.entry;
  }
  for (const std::string& k : keywords()) EXPECT_EQ(with_example.count(k), 1u) << "example of '" << k << "'";
}

TEST(LanguageReference, TheManPageHasTheReferencesExamples) {
  const Reference r = read_reference();
  std::vector<std::string> scripts;
  for (const Example& e : r.examples) scripts.push_back(e.script);
  EXPECT_EQ(read_man_page().examples, scripts);
}

// The man page is the one the converter makes from the reference now.
TEST(LanguageReference, TheManPageIsMadeFromTheReference) {
  const std::string command = "python3 " + std::string(DOSINST_SOURCE_DIR) + "/docs/man/make-script-page.py";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string made;
  std::array<char, 4096> buf;
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) made.append(buf.data(), n);
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  EXPECT_EQ(made, man_page()) << "run: python3 docs/man/make-script-page.py > docs/man/dosinst-script.5";
}

// Each example runs as the reference says: headless, C: a fresh folder
// holding the demo's archive as DATEN.AR, the keys of its "Keys:" line,
// and it ends with quit (exit code 0), nothing on standard error.
TEST(LanguageReference, EveryExampleRuns) {
  const std::string archive = slurp(std::string(DOSINST_BINARY_DIR) + "/examples/demo/install.AR");
  ASSERT_FALSE(archive.empty());
  for (const Example& e : read_reference().examples) {
    SCOPED_TRACE(e.entry + ":\n" + e.script);
    test::TempDir c;
    c.write("DATEN.AR", archive);
    c.write("EXAMPLE.SCR", utf8_to_cp437(e.script));
    const test::RunResult r =
        test::run_dosinst({"--drive", "C=" + c.path() + ",hd", "-fEXAMPLE.SCR", "--max-steps", "100000"}, e.keys);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace dosinst
