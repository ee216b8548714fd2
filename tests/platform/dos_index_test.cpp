// The per-folder name index against changes another process makes: a file
// added, removed or renamed behind the DOS's back is seen at the next call,
// and a file the DOS made itself is found without reading the folder again.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "dos_fixture.h"

extern char** environ;

namespace dosinst::test {
namespace {

// Runs a shell command in a child process and waits for it.
void in_other_process(const std::string& command) {
  pid_t pid = 0;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

TEST(DosIndex, ChangesOfAnotherProcessAreSeenAtTheNextCall) {
  DosFixture f;
  f.c.write("dir/old.txt", "old");
  const std::string dir = f.c.path() + "/dir";
  ASSERT_EQ(f.find_all("C:\\DIR\\*.*", 0x37), (std::vector<std::string>{".", "..", "OLD.TXT"}));
  in_other_process("echo new > '" + dir + "/new.txt'");
  EXPECT_EQ(f.get("C:\\DIR\\NEW.TXT"), "new\n");
  in_other_process("rm '" + dir + "/old.txt'");
  uint16_t h = 0;
  EXPECT_EQ(f.dos->open("C:\\DIR\\OLD.TXT", 0, h), doserr::FILE_NOT_FOUND);
  in_other_process("mv '" + dir + "/new.txt' '" + dir + "/Other.Txt'");
  EXPECT_EQ(f.find_all("C:\\DIR\\*.*", 0x37), (std::vector<std::string>{".", "..", "OTHER.TXT"}));
  // A file added in another spelling is the one a create then writes.
  in_other_process("echo x > '" + dir + "/made.txt'");
  ASSERT_EQ(f.put("C:\\DIR\\MADE.TXT", "dos"), 0);
  EXPECT_EQ(f.c.read("dir/made.txt"), "dos");
  EXPECT_FALSE(f.c.exists("dir/MADE.TXT"));
}

TEST(DosIndex, TheDosOwnChangesKeepTheIndex) {
  DosFixture f;
  f.c.mkdir("dir");
  for (int i = 0; i < 50; ++i) ASSERT_EQ(f.put("C:\\DIR\\F" + std::to_string(i) + ".DAT", "x"), 0);
  ASSERT_EQ(f.dos->rename("C:\\DIR\\F1.DAT", "C:\\DIR\\G1.DAT"), 0);
  ASSERT_EQ(f.dos->unlink("C:\\DIR\\F2.DAT"), 0);
  ASSERT_EQ(f.dos->mkdir("C:\\DIR\\SUB"), 0);
  std::vector<std::string> names = f.find_all("C:\\DIR\\*.*", 0x37);
  EXPECT_EQ(names.size(), 2u + 49u + 1u);  // ".", "..", 49 files, SUB
  EXPECT_EQ(f.get("C:\\DIR\\G1.DAT"), "x");
  uint16_t h = 0;
  EXPECT_EQ(f.dos->open("C:\\DIR\\F1.DAT", 0, h), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.dos->open("C:\\DIR\\F2.DAT", 0, h), doserr::FILE_NOT_FOUND);
}

}  // namespace
}  // namespace dosinst::test
