// Runs the installer-building tools and the archive peers as a user would,
// from a shell, and hands back exit code and output.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dosinst::test {

struct ToolResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error
};

inline ToolResult run_shell(const std::string& command) {
  ToolResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string archive_tool() { return std::string(DOSINST_BINARY_DIR) + "/tools/archive/dosinst-archive"; }
inline std::string records_tool() { return std::string(DOSINST_BINARY_DIR) + "/tools/records/dosinst-records"; }
inline std::string dosinst_program() { return std::string(DOSINST_BINARY_DIR) + "/dosinst"; }

// The peers must be installed (the setup step installs lhasa and
// jlha-utils); a missing one fails the test that needs it.
inline bool peer_present(const char* name) { return run_shell(std::string("command -v ") + name).exit_code == 0; }

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Rewrites the method identifiers of every member between "-lhN-" and
// "zjqN!" and fixes the header sums.
inline std::string relabel(std::string a, bool to_peer) {
  size_t pos = 0;
  while (pos + 2 < a.size() && a[pos] != 0) {
    size_t size = static_cast<uint8_t>(a[pos]);
    char* m = &a[pos + 2];
    if (to_peer && m[0] == 'z' && m[1] == 'j' && m[2] == 'q' && m[4] == '!') {
      m[0] = '-', m[1] = 'l', m[2] = 'h', m[4] = '-';
    } else if (!to_peer && m[0] == '-' && m[1] == 'l' && m[2] == 'h' && m[4] == '-') {
      m[0] = 'z', m[1] = 'j', m[2] = 'q', m[4] = '!';
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t>(a[pos + 2 + i]);
    a[pos + 1] = static_cast<char>(sum);
    uint32_t packed = 0;
    for (int i = 3; i >= 0; --i) packed = packed << 8 | static_cast<uint8_t>(a[pos + 7 + static_cast<size_t>(i)]);
    pos += 2 + size + packed;
  }
  return a;
}

// One command line of a tool and what it must answer.
struct ToolCase {
  const char* args;
  int exit_code;
  const char* says;  // a part of its output
};

// Runs each case in `dir` through `tool` (which turns the arguments into
// the full command) and checks exit code and output.
template <typename Tool>
void expect_tool_answers(const std::string& dir, Tool tool, const std::vector<ToolCase>& cases) {
  for (const ToolCase& c : cases) {
    auto r = run_shell("cd " + quoted(dir) + " && " + tool(c.args));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
}

}  // namespace dosinst::test
