// Links inside and outside a drive, read-only mappings seen from another
// letter, entries that are no file or directory, and host names of code
// page 437 names: the walk down the drive's folder from descriptors.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "dos_fixture.h"
#include "platform/cp437.h"
#include "support/tree_snapshot.h"

namespace dosinst::test {
namespace {

// The target is stored as it stands: a relative one counts from the folder the link lies in, and
// it need not exist yet. A failed ASSERT leaves only this helper, not the test that called it.
void link_at(const TempDir& dir, const std::string& target, const std::string& name) {
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/" + name).c_str()), 0) << name;
}

// Uses lstat, so the link itself is judged and not its target: a dangling link gives true, a
// missing path false.
bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Which targets a link may have, and whether reading through it works.
TEST(DosLinks, TargetsInsideTheDriveAreFollowedOthersAreNot) {
  TempDir outside;
  outside.write("secret.txt", "secret");
  DosFixture f;
  f.c.write("data/real.txt", "inside");
  f.c.mkdir("sub/deeper");
  struct Case {
    const char* name;
    std::string target;
    bool readable;  // C:\<name>\REAL.TXT or C:\<name> reads "inside"
    bool to_dir;
  };
  // DOTS climbs from sub/deeper only as far as the drive's folder, so it is followed. ESCAPE goes
  // through the parent folder, which both temporary folders share, and ESCAPE2 climbs two levels
  // above the drive. ABSDOTS ends in data again but leaves the drive's folder on the way, and that
  // alone makes it unreadable.
  const Case cases[] = {
      {"REL", "data", true, true},
      {"ABS", f.c.path() + "/data", true, true},
      {"FILE.TXT", "data/real.txt", true, false},
      {"DOTS", "sub/deeper/../../data", true, true},
      {"OUT", outside.path(), false, true},
      {"OUTFILE.TXT", outside.path() + "/secret.txt", false, false},
      {"ESCAPE", "../" + outside.path().substr(outside.path().rfind('/') + 1), false, true},
      {"ESCAPE2", "data/../../..", false, true},
      {"ABSDOTS", f.c.path() + "/../" + f.c.path().substr(f.c.path().rfind('/') + 1) + "/data", false, true},
      {"DANGLING", "nothing/here", false, true},
  };
  for (const Case& c : cases) link_at(f.c, c.target, c.name);
  for (const Case& c : cases) {
    const std::string path = std::string("C:\\") + c.name + (c.to_dir ? "\\REAL.TXT" : "");
    EXPECT_EQ(f.get(path), c.readable ? "inside" : "") << c.name;
    uint16_t attr = 0;
    // The attribute call asks about the link itself. For OUT this is the check that tells, because
    // the folder outside holds no REAL.TXT and the read above would come back empty in either
    // case.
    EXPECT_EQ(f.dos->get_attr(std::string("C:\\") + c.name, attr) == 0, c.readable) << c.name;
  }
  EXPECT_EQ(outside.read("secret.txt"), "secret");
}

TEST(DosLinks, LoopsAndLongChainsEndTheWalk) {
  DosFixture f;
  f.c.write("end/f.txt", "end");
  // A and B name each other, so a walk that did not count links would never end. SELF names its
  // own folder and is harmless: each use takes up one part of the path.
  link_at(f.c, "B", "A");
  link_at(f.c, "A", "B");
  link_at(f.c, ".", "SELF");
  // L0 -> L1 -> ... -> L40 -> end: 41 links.
  for (int i = 0; i < 41; ++i) link_at(f.c, i == 40 ? "end" : "L" + std::to_string(i + 1), "L" + std::to_string(i));
  EXPECT_EQ(f.get("C:\\A\\F.TXT"), "");
  uint16_t h = 0;
  EXPECT_EQ(f.dos->open("C:\\A", 0, h), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.get("C:\\SELF\\SELF\\SELF\\END\\F.TXT"), "end");
  // The limit is therefore 40 links for one path: L1 to L40 just fit, and starting at L0 is one
  // too many.
  EXPECT_EQ(f.get("C:\\L1\\F.TXT"), "end");  // 40 links
  EXPECT_EQ(f.get("C:\\L0\\F.TXT"), "");     // 41 links
}

// Destructive calls act on the link itself.
TEST(DosLinks, DeleteRenameAndRemoveDirectoryActOnTheLinkItself) {
  TempDir outside;
  outside.write("keep.txt", "keep");
  DosFixture f;
  f.c.write("data/real.txt", "inside");
  link_at(f.c, "data/real.txt", "LF.TXT");
  link_at(f.c, "data", "LD");
  link_at(f.c, outside.path(), "OUT");
  link_at(f.c, outside.path() + "/keep.txt", "OUTF.TXT");

  // To rmdir a link is no directory, even when it leads to one; remove_tree, tested below, does
  // take such a link away.
  EXPECT_EQ(f.dos->rmdir("C:\\LD"), doserr::PATH_NOT_FOUND);
  EXPECT_TRUE(is_link(f.c.path() + "/LD"));
  EXPECT_EQ(f.dos->unlink("C:\\LF.TXT"), 0);
  EXPECT_FALSE(f.c.exists("LF.TXT"));
  EXPECT_EQ(f.c.read("data/real.txt"), "inside");
  EXPECT_EQ(f.dos->unlink("C:\\OUTF.TXT"), 0);  // the link goes, the file outside stays
  EXPECT_EQ(outside.read("keep.txt"), "keep");
  // The relative target "data" still fits after the rename, because the link stays in the same
  // folder.
  EXPECT_EQ(f.dos->rename("C:\\LD", "C:\\LD2"), 0);
  EXPECT_TRUE(is_link(f.c.path() + "/LD2"));
  EXPECT_EQ(f.get("C:\\LD2\\REAL.TXT"), "inside");
  EXPECT_TRUE(f.c.exists("data/real.txt"));
  // Reading through OUT is refused, but renaming it changes only an entry in the drive's own
  // folder, so that is allowed.
  EXPECT_EQ(f.dos->rename("C:\\OUT", "C:\\OUT2"), 0);
  EXPECT_TRUE(is_link(f.c.path() + "/OUT2"));
  EXPECT_EQ(outside.read("keep.txt"), "keep");
}

TEST(DosLinks, RemoveTreeNeverLeavesTheNamedTree) {
  TempDir outside;
  outside.write("o/keep.txt", "keep");
  DosFixture f;
  f.c.write("keep/k.txt", "k");
  f.c.write("t/a/f.txt", "f");
  f.c.write("t/b.txt", "b");
  // Followed instead of removed, these links would do harm: UP leads back to t and SELF to itself,
  // KEEPL to a neighbour folder, OUT off the drive and ROOT to the whole of it. t can only
  // disappear if each link is deleted as a plain entry.
  link_at(f.c, "..", "t/a/UP");
  link_at(f.c, ".", "t/SELF");
  link_at(f.c, "../../keep", "t/a/KEEPL");
  link_at(f.c, outside.path() + "/o", "t/OUT");
  link_at(f.c, f.c.path(), "t/ROOT");
  const TreeSnapshot out_before = snapshot_tree(outside.path());
  ASSERT_EQ(f.dos->remove_tree("C:\\T"), 0);
  EXPECT_FALSE(f.c.exists("t"));
  EXPECT_EQ(f.c.read("keep/k.txt"), "k");
  EXPECT_EQ(snapshot_tree(outside.path()), out_before);
}

TEST(DosLinks, RemoveTreeOfALinkRemovesTheLink) {
  DosFixture f;
  f.c.write("data/real.txt", "inside");
  link_at(f.c, "data", "LD");
  ASSERT_EQ(f.dos->remove_tree("C:\\LD"), 0);
  EXPECT_FALSE(is_link(f.c.path() + "/LD"));
  EXPECT_EQ(f.c.read("data/real.txt"), "inside");
}

// The guard compares host identities: a spelling through a link names the
// current directory or a drive's folder all the same.
TEST(DosLinks, RemoveTreeRefusesGuardedFoldersReachedThroughLinks) {
  DosFixture f;
  f.c.write("work/here/f.txt", "f");
  link_at(f.c, "work", "W");
  link_at(f.c, ".", "SELF");
  ASSERT_EQ(f.dos->chdir("C:\\WORK\\HERE"), 0);
  EXPECT_NE(f.dos->remove_tree("C:\\W\\HERE"), 0);
  // HERE is the current directory and WORK holds it, so a folder above the current directory is
  // guarded as well.
  EXPECT_NE(f.dos->remove_tree("C:\\SELF\\WORK"), 0);
  EXPECT_EQ(f.c.read("work/here/f.txt"), "f");
  EXPECT_NE(f.dos->rmdir("C:\\W\\HERE"), 0);
}

TEST(DosLinks, RemoveTreeOfAnotherDrivesFolderLeavesThatFolder) {
  // Only the folder of this fixture is used. The DOS under test is the one built below, with E:
  // lying two levels down inside C:.
  DosFixture base;
  base.c.write("outer/inner/f.txt", "f");
  base.c.write("outer/g.txt", "g");
  DosConfig config;
  config.drives = {mapped('C', base.c.path()), mapped('E', base.c.path() + "/outer/inner")};
  Dos dos(config);
  // The result is left unchecked on purpose of what follows: what counts is which files are still
  // there. The walk must spare E:'s folder and yet remove g.txt beside it.
  dos.remove_tree("C:\\OUTER");
  EXPECT_EQ(base.c.read("outer/inner/f.txt"), "f");  // E:'s folder and what is in it stay
  EXPECT_FALSE(base.c.exists("outer/g.txt"));
}

TEST(DosLinks, RemoveTreeOfADeepTree) {
  DosFixture f;
  // The host makes the 201 nested folders; the DOS call names just the top one and has to find its
  // way down by itself.
  std::string rel = "t";
  for (int i = 0; i < 200; ++i) rel += "/d";
  f.c.write(rel + "/f.txt", "f");
  ASSERT_EQ(f.dos->remove_tree("C:\\T"), 0);
  EXPECT_FALSE(f.c.exists("t"));
}

// --drive C=X --drive R=X/RO,ro: X/RO is read-only from C: too.
TEST(DosReadOnlyMapping, ProtectsItsFilesFromEveryLetter) {
  TempDir x;
  x.write("RO/F.TXT", "ro");
  x.write("RO/SUB/G.TXT", "g");
  x.write("FREE.TXT", "free");
  ASSERT_EQ(symlink("RO", (x.path() + "/LINK").c_str()), 0);
  DosConfig config;
  // The last argument marks R: as read-only. C: is writable, so any protection of X/RO seen from
  // C: has to come from R:'s mapping.
  config.drives = {mapped('C', x.path()), mapped('R', x.path() + "/RO", DriveType::hard_disk, "", true)};
  Dos dos(config);
  const TreeSnapshot before = snapshot_tree(x.path() + "/RO");
  uint16_t h = 0;
  // The same folder under three spellings: by its path on C:, through a link on C:, and by its own
  // letter.
  for (const char* dir : {"C:\\RO", "C:\\LINK", "R:"}) {
    const std::string d = dir;
    EXPECT_NE(dos.open(d + "\\F.TXT", 1, h), 0) << d;
    EXPECT_NE(dos.open(d + "\\F.TXT", 2, h), 0) << d;
    EXPECT_NE(dos.create(d + "\\F.TXT", 0, h), 0) << d;
    EXPECT_NE(dos.create(d + "\\NEW.TXT", 0, h), 0) << d;
    EXPECT_NE(dos.unlink(d + "\\F.TXT"), 0) << d;
    // G.TXT exists only in SUB, so the new name is free here and the rename cannot fail over a
    // name already taken.
    EXPECT_NE(dos.rename(d + "\\F.TXT", d + "\\G.TXT"), 0) << d;
    EXPECT_NE(dos.set_attr(d + "\\F.TXT", dosattr::HIDDEN), 0) << d;
    EXPECT_NE(dos.mkdir(d + "\\NEWDIR"), 0) << d;
    EXPECT_NE(dos.rmdir(d + "\\SUB"), 0) << d;
    EXPECT_NE(dos.remove_tree(d + "\\SUB"), 0) << d;
  }
  // The source may be changed, but the target folder may not, and one protected end is enough to
  // refuse the move.
  EXPECT_NE(dos.rename("C:\\FREE.TXT", "C:\\RO\\FREE.TXT"), 0);
  EXPECT_NE(dos.remove_tree("C:\\RO"), 0);
  EXPECT_NE(dos.rmdir("C:\\RO"), 0);
  // The folder itself is protected too, not just what it holds: a rename would take it away from
  // under R:.
  EXPECT_NE(dos.rename("C:\\RO", "C:\\RO2"), 0);
  EXPECT_EQ(snapshot_tree(x.path() + "/RO"), before);
  ASSERT_EQ(dos.open("C:\\RO\\F.TXT", 0, h), 0);  // reading stays allowed
  dos.close(h);
  // The protection ends at RO. This also shows that the refused move left FREE.TXT in its place.
  ASSERT_EQ(dos.open("C:\\FREE.TXT", 2, h), 0);
  dos.close(h);
}

TEST(DosReadOnlyMapping, ADriveInsideAReadOnlyFolderIsReadOnly) {
  TempDir x;
  x.write("sub/F.TXT", "f");
  DosConfig config;
  // The other way round: C: is not marked read-only itself, but its folder lies inside R:'s and
  // takes over the protection.
  config.drives = {mapped('R', x.path(), DriveType::hard_disk, "", true), mapped('C', x.path() + "/sub")};
  Dos dos(config);
  uint16_t h = 0;
  EXPECT_NE(dos.create("C:\\NEW.TXT", 0, h), 0);
  EXPECT_NE(dos.unlink("C:\\F.TXT"), 0);
  EXPECT_EQ(x.read("sub/F.TXT"), "f");
  EXPECT_FALSE(x.exists("sub/NEW.TXT"));
}

TEST(DosReadOnlyMapping, ItsPlaceIsProtectedWhileItsFolderIsMissing) {
  TempDir x;
  DosConfig config;
  // RO does not exist when the DOS starts, so the protection has to hold for the path and cannot
  // depend on a folder found there.
  config.drives = {mapped('C', x.path()), mapped('R', x.path() + "/RO", DriveType::hard_disk, "", true)};
  Dos dos(config);
  uint16_t h = 0;
  EXPECT_NE(dos.mkdir("C:\\RO"), 0);
  EXPECT_NE(dos.create("C:\\RO", 0, h), 0);
  EXPECT_FALSE(x.exists("RO"));
  // Another name in the same folder works, so it is the place of R: that is refused and not mkdir
  // on C: as such.
  EXPECT_EQ(dos.mkdir("C:\\RW"), 0);
}

TEST(DosVisibility, OnlyRegularFilesAndDirectoriesExist) {
  DosFixture f;
  f.c.write("plain.txt", "p");
  ASSERT_EQ(mkfifo((f.c.path() + "/FIFO.TXT").c_str(), 0666), 0);
  ASSERT_EQ(symlink("FIFO.TXT", (f.c.path() + "/TOFIFO.TXT").c_str()), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = f.c.path() + "/SOCK";
  // The path must be shorter than sun_path: copy writes no terminator, and the zero that addr was
  // filled with has to remain behind it.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  sock.copy(addr.sun_path, sock.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Closing the socket leaves its entry in the folder, and that entry is what the test needs.
  close(s);

  EXPECT_EQ(f.find_all("C:\\*.*", 0x37), std::vector<std::string>{"PLAIN.TXT"});
  uint16_t h = 0, attr = 0;
  // TOFIFO.TXT is a link within the drive, but what it leads to decides: a FIFO is no more visible
  // through a link than directly.
  for (const char* name : {"C:\\FIFO.TXT", "C:\\TOFIFO.TXT", "C:\\SOCK"}) {
    EXPECT_EQ(f.dos->open(name, 0, h), doserr::FILE_NOT_FOUND) << name;  // and does not block
    EXPECT_EQ(f.dos->open(name, 2, h), doserr::FILE_NOT_FOUND) << name;
    EXPECT_EQ(f.dos->get_attr(name, attr), doserr::FILE_NOT_FOUND) << name;
    // Although these names count as not found, they are taken on the host, so nothing new can be
    // made under them.
    EXPECT_NE(f.dos->create(name, 0, h), 0) << name;
    EXPECT_NE(f.dos->mkdir(name), 0) << name;
  }
  EXPECT_EQ(f.dos->unlink("C:\\FIFO.TXT"), doserr::FILE_NOT_FOUND);
  struct stat st {};
  EXPECT_EQ(lstat((f.c.path() + "/FIFO.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(DosHostNames, CodePageLettersBecomeUtf8AndAreFoundAgain) {
  DosFixture f;
  ASSERT_EQ(f.put("C:\\M\x81LLER.TXT", "m"), 0);  // u umlaut
  EXPECT_EQ(f.c.read("M\xC3\xBCLLER.TXT"), "m");
  // The ASCII letters match in either case, while byte 81h has to be given as it is.
  EXPECT_EQ(f.get("C:\\m\x81ller.txt"), "m");
  EXPECT_EQ(f.find_all("C:\\M*.*", 0x37), std::vector<std::string>{"M\x81LLER.TXT"});
  f.c.write("gr\xC3\xBC\xC3\x9F.txt", "g");  // written on the host: u umlaut, sharp s
  EXPECT_EQ(f.get("C:\\GR\x81\xE1.TXT"), "g");
  // Three code page bytes become three characters of three UTF-8 bytes each, nine bytes in the
  // host name.
  ASSERT_EQ(f.dos->mkdir("C:\\\xC9\xCD\xBB"), 0);  // box corner and edges
  EXPECT_TRUE(f.c.exists("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"));
  // Every byte a DOS name may hold makes a UTF-8 host name found again.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string name = std::string("C:\\X") + static_cast<char>(b) + ".BIN";
    ASSERT_EQ(f.put(name, "x"), 0) << b;
    EXPECT_EQ(f.get(name), "x") << b;
  }
  for (const auto& e : std::filesystem::directory_iterator(f.c.path())) {
    const std::string n = e.path().filename().string();
    size_t len = 0;
    // decode_utf8_char sets len to the bytes it used, 2 for a u umlaut, and the loop steps on by
    // that. If a name does not decode, the ASSERT leaves the test before len is added, so the loop
    // cannot stand still.
    for (size_t i = 0; i < n.size(); i += len)
      ASSERT_TRUE(decode_utf8_char(std::string_view(n).substr(i), len).has_value()) << n;
  }
}

TEST(DosHostNames, NamesThatAreNoUtf8OrLackACharacterAreInvisible) {
  DosFixture f;
  // A lone byte FCh is no valid UTF-8. The euro sign in the next name is valid, but code page 437
  // has no such character. Either is reason enough to hide a file.
  f.c.write("raw\xFC.txt", "latin1");
  f.c.write("\xE2\x82\xAC.txt", "euro");
  f.c.write("ok.txt", "ok");
  EXPECT_EQ(f.find_all("C:\\*.*", 0x37), std::vector<std::string>{"OK.TXT"});
  EXPECT_EQ(f.get("C:\\RAW\xFC.TXT"), "");
  // In code page 437 FCh is a raised n, so the new file gets that character's UTF-8 name and lies
  // beside the old one without touching it.
  ASSERT_EQ(f.put("C:\\RAW\xFC.TXT", "new"), 0);  // a new entry, with a UTF-8 name
  EXPECT_EQ(f.c.read(cp437_to_utf8("RAW\xFC.TXT")), "new");
  EXPECT_EQ(f.c.read("raw\xFC.txt"), "latin1");
}

}  // namespace
}  // namespace dosinst::test
