// A racer swaps a folder of a drive for a link out of it, over and over,
// while a script copies into that folder or deletes the tree around it.
// Whatever the timing, nothing outside the drive may be written or
// deleted: every path is walked from descriptors and acted on through them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "files_fixture.h"
#include "support/headless_run.h"
#include "support/tree_snapshot.h"

namespace dosinst::test {
namespace {

// Swaps `folder` for a link to `outside` and back until stopped; the real
// folder waits beside it under another name meanwhile.
class Racer {
 public:
  Racer(std::string folder, std::string outside)
      : folder_(std::move(folder)), outside_(std::move(outside)), thread_([this] { run(); }) {}
  ~Racer() {
    stop_ = true;
    thread_.join();
    // Leave the real folder in its place for the checks.
    struct stat st {};
    if (lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(folder_.c_str());
    ::rename((folder_ + ".real").c_str(), folder_.c_str());
  }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;
  int swaps() const { return swaps_; }

 private:
  void run() {
    const std::string aside = folder_ + ".real";
    while (!stop_) {
      if (::rename(folder_.c_str(), aside.c_str()) != 0) continue;
      if (symlink(outside_.c_str(), folder_.c_str()) == 0) {
        ++swaps_;
        ::unlink(folder_.c_str());
      }
      ::rename(aside.c_str(), folder_.c_str());
    }
  }
  std::string folder_, outside_;
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
  std::thread thread_;
};

// The script goes on after failed calls: the race makes some of them fail.
const char* const IGNORE_ERRORS = "quit\n:ErrCopy\nreturn\n:ErrDel\nreturn\n";

TEST(ContainmentRace, CopyIntoASwappedFolderWritesNothingOutside) {
  TempDir outside;
  outside.write("mine.txt", "mine");
  FilesWorld w;
  for (int i = 0; i < 400; ++i) w.c.write("SRC/F" + std::to_string(i) + ".DAT", std::string(100, 'x'));
  w.c.mkdir("DEST");
  const TreeSnapshot before = snapshot_tree(outside.path());
  int swaps = 0;
  {
    Racer racer(w.c.path() + "/DEST", outside.path());
    for (int round = 0; round < 3; ++round)
      w.run(std::string("copy \"C:\\SRC\\*.*\" \"C:\\DEST\\\"\n") + IGNORE_ERRORS);
    swaps = racer.swaps();
  }
  EXPECT_GT(swaps, 0);
  EXPECT_EQ(snapshot_tree(outside.path()), before);
}

TEST(ContainmentRace, DeltreeOfATreeWithASwappedFolderDeletesNothingOutside) {
  TempDir outside;
  // The same names as inside: a delete redirected through the link would find them.
  for (int i = 0; i < 200; ++i) outside.write("o/F" + std::to_string(i) + ".TXT", "keep");
  const TreeSnapshot before = snapshot_tree(outside.path());
  for (int round = 0; round < 10; ++round) {
    FilesWorld w;
    for (int i = 0; i < 200; ++i) w.c.write("T/SUB/F" + std::to_string(i) + ".TXT", "f");
    w.c.write("T/A.TXT", "a");
    {
      Racer racer(w.c.path() + "/T/SUB", outside.path() + "/o");
      w.run(std::string("deltree \"C:\\T\"\n") + IGNORE_ERRORS);
      w.run(std::string("del \"C:\\T\\SUB\\*.*\"\n") + IGNORE_ERRORS);
    }
    ASSERT_EQ(snapshot_tree(outside.path()), before) << "round " << round;
  }
}

}  // namespace
}  // namespace dosinst::test
