// Installation with cmake --install, and the man pages and the README
// against the tools' own --help: every option and command the help names
// is documented.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_fixture.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

struct Shell {
  int exit_code = -1;
  std::string output;
};

Shell shell(const std::string& command) {
  Shell r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = ::pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string man_page(const std::string& name) { return std::string(DOSINST_SOURCE_DIR) + "/docs/man/" + name + ".1"; }

TEST(Install, PutsTheProgramsAndTheirManPagesInPlace) {
  test::TempDir prefix;
  const Shell r = shell("cmake --install " + test::shell_quoted_path(DOSINST_BINARY_DIR) + " --prefix " +
                        test::shell_quoted_path(prefix.path()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* tool : {"dosinst", "dosinst-records", "dosinst-archive"}) {
    SCOPED_TRACE(tool);
    const fs::path bin = fs::path(prefix.path()) / "bin" / tool;
    ASSERT_TRUE(fs::exists(bin));
    EXPECT_NE(fs::status(bin).permissions() & fs::perms::owner_exec, fs::perms::none);
    const fs::path man = fs::path(prefix.path()) / "share" / "man" / "man1" / (std::string(tool) + ".1");
    ASSERT_TRUE(fs::exists(man));
    EXPECT_EQ(test::file_bytes(man.string()), test::file_bytes(man_page(tool)));
    // The installed program runs.
    EXPECT_EQ(shell(test::shell_quoted_path(bin.string()) + " --help").exit_code, 0);
  }
  // The language reference goes to section 5.
  const fs::path script_page = fs::path(prefix.path()) / "share" / "man" / "man5" / "dosinst-script.5";
  ASSERT_TRUE(fs::exists(script_page));
  EXPECT_EQ(test::file_bytes(script_page.string()),
            test::file_bytes(std::string(DOSINST_SOURCE_DIR) + "/docs/man/dosinst-script.5"));
  EXPECT_EQ(shell(test::shell_quoted_path((fs::path(prefix.path()) / "bin" / "dosinst").string()) + " --version").output,
            std::string("dosinst ") + DOSINST_VERSION + "\n");
}

// --- the man page as text: font escapes dropped, the font macros' words
// joined as groff joins them.

std::vector<std::string> macro_arguments(const std::string& rest) {
  std::vector<std::string> args;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !cur.empty()) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
    }
  }
  if (any || !cur.empty()) args.push_back(cur);
  return args;
}

std::string plain(std::string s) {
  s = std::regex_replace(s, std::regex(R"(\\f[BIRP])"), "");
  s = std::regex_replace(s, std::regex(R"(\\-)"), "-");
  s = std::regex_replace(s, std::regex(R"(\\e)"), "\\");
  s = std::regex_replace(s, std::regex(R"(\\\(mu)"), "x");
  return s;
}

// One source line as it reads; font macros alternate fonts without blanks
// (.BI, .BR ...), .B and .I keep their blanks.
std::string rendered_line(const std::string& line) {
  static const std::regex alternating(R"(^\.(BI|BR|IB|IR|RB|RI) (.*)$)");
  static const std::regex single(R"(^\.(B|I) (.*)$)");
  std::smatch m;
  if (std::regex_match(line, m, alternating)) {
    std::string joined;
    for (const auto& a : macro_arguments(m[2].str())) joined += a;
    return plain(joined);
  }
  if (std::regex_match(line, m, single)) return plain(m[2].str());
  if (!line.empty() && line[0] == '.') return "";
  return plain(line);
}

struct ManText {
  std::string all;                   // the whole page
  std::set<std::string> item_words;  // words of the headings of tagged paragraphs
};

ManText read_man(const std::string& path) {
  ManText t;
  std::istringstream in(test::file_bytes(path));
  bool heading_next = false;
  static const std::regex word(R"([^\s\[\]|,]+)");
  for (std::string line; std::getline(in, line);) {
    const std::string text = rendered_line(line);
    t.all += text + "\n";
    if (heading_next)
      for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        t.item_words.insert(it->str());
    heading_next = line == ".TP" || line == ".TQ";
  }
  return t;
}

// Options a help text names: "-x" and "--name" after a blank, "[", "|"
// or "(".
std::set<std::string> options_in(const std::string& help) {
  std::set<std::string> found;
  static const std::regex option(R"((?:^|[\s\[|(])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

// Commands of a tool's usage: the first word of each line indented by two
// blanks that is a lower-case word.
std::set<std::string> commands_in(const std::string& help) {
  std::set<std::string> found;
  static const std::regex command(R"(^  ([a-z]+) )");
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, command)) found.insert(m[1].str());
  }
  return found;
}

TEST(ManPages, DocumentEveryOptionAndCommandOfTheHelp) {
  struct Tool {
    const char* name;
    std::string program;
    bool has_commands;
  };
  const std::string bin = DOSINST_BINARY_DIR;
  const Tool tools[] = {
      {"dosinst", bin + "/dosinst", false},
      {"dosinst-records", bin + "/tools/records/dosinst-records", true},
      {"dosinst-archive", bin + "/tools/archive/dosinst-archive", true},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    const Shell help = shell(test::shell_quoted_path(tool.program) + " --help");
    ASSERT_EQ(help.exit_code, 0) << help.output;
    const ManText man = read_man(man_page(tool.name));
    const std::set<std::string> options = options_in(help.output);
    ASSERT_FALSE(options.empty());
    for (const std::string& o : options) {
      EXPECT_NE(man.all.find(o), std::string::npos) << o << " is not in the man page";
      // Long options and the installer's switches each have a paragraph.
      if (o.rfind("--", 0) == 0) {
        EXPECT_TRUE(man.item_words.count(o)) << o << " has no paragraph of its own";
      }
    }
    if (tool.has_commands) {
      const std::set<std::string> commands = commands_in(help.output);
      ASSERT_FALSE(commands.empty());
      for (const std::string& c : commands) EXPECT_TRUE(man.item_words.count(c)) << c << " has no paragraph";
    }
  }
}

// The rows of the README's table of host options, one text.
std::string host_option_table(const std::string& readme) {
  std::string rows;
  const size_t start = readme.find("| Host option |");
  if (start == std::string::npos) return rows;
  std::istringstream in(readme.substr(start));
  for (std::string line; std::getline(in, line) && !line.empty();) rows += line + "\n";
  return rows;
}

// Whether `text` names `option` whole (so "--screen" is not found in
// "--screen-html").
bool names_option(const std::string& text, const std::string& option) {
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const size_t end = at + option.size();
    if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) return true;
  }
  return false;
}

// Every long option of dosinst's --help stands in the README's table.
TEST(Readme, TheTableOfHostOptionsNamesEveryLongOptionOfTheHelp) {
  const Shell help = shell(test::shell_quoted_path(std::string(DOSINST_BINARY_DIR) + "/dosinst") + " --help");
  ASSERT_EQ(help.exit_code, 0) << help.output;
  const std::string table = host_option_table(test::file_bytes(std::string(DOSINST_SOURCE_DIR) + "/README.md"));
  ASSERT_FALSE(table.empty()) << "the README has no table of host options";
  for (const std::string& o : options_in(help.output)) {
    if (o.rfind("--", 0) == 0) {
      EXPECT_TRUE(names_option(table, o)) << o << " is not in the README's table";
    }
  }
  EXPECT_FALSE(names_option("`--screen-html FILE`", "--screen"));
  EXPECT_TRUE(names_option("`--undo DIR [--force]`", "--force"));
}

// The helpers above must find what a page documents and miss what it
// does not.
TEST(ManPages, TheCheckSeesMissingOptions) {
  test::TempDir dir;
  const std::string page = dir.write("x.1", ".TP\n.BI \\-\\-keys \" FILE\"\nThe key script.\n.TP\n"
                                            "\\fBadd\\fR \\fIFILE\\fR [\\fB\\-\\-scramble\\fR]\nAppend.\n"
                                            ".PP\nAlso \\-\\-loose in the text.\n");
  const ManText man = read_man(page);
  EXPECT_TRUE(man.item_words.count("--keys"));
  EXPECT_TRUE(man.item_words.count("add"));
  EXPECT_TRUE(man.item_words.count("--scramble"));
  EXPECT_FALSE(man.item_words.count("--loose"));
  EXPECT_NE(man.all.find("--loose"), std::string::npos);
  EXPECT_EQ(options_in("  --keys FILE   text -x and [-0|-5] (-lh5-, x) a-b"),
            (std::set<std::string>{"--keys", "-x", "-0", "-5", "-lh5-"}));
  EXPECT_EQ(commands_in("usage: t COMMAND\n  new FILE  make\n  add FILE NAME\n                 more\n"),
            (std::set<std::string>{"new", "add"}));
}

}  // namespace
}  // namespace dosinst
