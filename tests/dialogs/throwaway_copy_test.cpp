// The throw-away copy DOSBox gets of a drive nothing may write, and the
// comparison that finds what DOSBox changed in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "dialogs/throwaway_copy.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

// Copies small trees between temporary folders and checks what the copy holds and when the
// comparison calls the two trees equal. The source tree is laid out anew for each use, and single
// files in the copy are written over or added directly. The first test covers what is copied and
// what is left out; the second makes one change per case, on a fresh source and copy, so no change
// carries over.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The nested file makes the copy create two levels of folders, and EMPTY holds no file that would
// bring it about.
void fill(const TempDir& d) {
  d.write("README.TXT", "hallo");
  d.write("SUB/DEEP/DATA.BIN", std::string(100000, 'x'));
  d.mkdir("EMPTY");
}

TEST(ThrowawayCopy, CopiesFilesAndFoldersButNoLinksOrSpecialFiles) {
  TempDir src, work, outside;
  fill(src);
  outside.write("SECRET.TXT", "draussen");
  fs::create_symlink(outside.path() + "/SECRET.TXT", src.path() + "/LINK.TXT");
  fs::create_directory_symlink(outside.path(), src.path() + "/OUT");
  // Opening a pipe for reading blocks until a writer comes, so a copy that opened it would hang
  // here.
  ASSERT_EQ(mkfifo((src.path() + "/PIPE").c_str(), 0600), 0);
  const std::string copy = work.path() + "/copy";
  ASSERT_TRUE(copy_tree(src.path(), copy));
  EXPECT_EQ(work.read("copy/README.TXT"), "hallo");
  EXPECT_EQ(work.read("copy/SUB/DEEP/DATA.BIN"), std::string(100000, 'x'));
  EXPECT_TRUE(fs::is_directory(copy + "/EMPTY"));
  for (const char* left_out : {"LINK.TXT", "OUT", "PIPE"}) {
    std::error_code ec;
    // symlink_status does not follow links, so a copied link would be noticed even if its target
    // were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy + "/" + left_out, ec))) << left_out;
  }
  // Links are not looked at by the comparison either.
  EXPECT_TRUE(same_tree(src.path(), copy));
  // A folder that is there already is no place for a copy.
  EXPECT_FALSE(copy_tree(src.path(), copy));
}

TEST(ThrowawayCopy, AnyChangeMakesTheTreesDiffer) {
  struct Case {
    const char* change;
    void (*apply)(const std::string& copy);
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}},
      {"a byte", [](const std::string& c) { put(c + "/README.TXT", "hallO"); }},
      {"a longer file", [](const std::string& c) { put(c + "/README.TXT", "hallo!"); }},
      {"a new file", [](const std::string& c) { put(c + "/SUB/NEU.TXT", ""); }},
      {"a new folder", [](const std::string& c) { fs::create_directory(c + "/NEU"); }},
      {"a file removed", [](const std::string& c) { fs::remove(c + "/SUB/DEEP/DATA.BIN"); }},
      {"a folder removed", [](const std::string& c) { fs::remove(c + "/EMPTY"); }},
      {"a file for a folder", [](const std::string& c) {
         // The folder has to go first, as a file cannot be opened under its name; afterwards only
         // the kind of entry differs.
         fs::remove(c + "/EMPTY");
         put(c + "/EMPTY", "");
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    TempDir src, work;
    fill(src);
    const std::string copy = work.path() + "/copy";
    ASSERT_TRUE(copy_tree(src.path(), copy));
    k.apply(copy);
    // The expected result hangs on the row's name: only "nothing" expects equal trees.
    EXPECT_EQ(same_tree(src.path(), copy), std::string(k.change) == "nothing");
  }
}

}  // namespace
}  // namespace dosinst::test
