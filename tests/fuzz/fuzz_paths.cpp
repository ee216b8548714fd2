// A fuzzed tree of folders, files, FIFOs and links (inside a drive, to the
// other drive, out of both, looping) under two drives, then fuzzed file
// calls on the emulated DOS. Invariants, after every call: nothing outside
// the drive folders changed; nothing in a read-only mapping changed; and
// every host entry that changed lies at (or, for a removed folder, below)
// a place the DOS reported as changed, for the DOS path the call named.
//
// Input: byte 0 holds the flags (bit 0: D: is read-only, bit 1: C:\A is
// also mapped read-only as E:); byte 1 the number of tree steps; each step
// a kind byte, a host path and its data; then calls, one op byte and its
// arguments each, until the input ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/tree_snapshot.h"
#include "fuzz_sandbox.h"
#include "platform/dos.h"

namespace {

using namespace dosinst;
using fuzz::require;

const fuzz::Sandbox& sandbox() {
  static const fuzz::Sandbox s;
  return s;
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return pos_ < size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string bytes(size_t n) {
    std::string s;
    while (n-- > 0 && more()) s += static_cast<char>(byte());
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Names both the host tree and the DOS paths are made of; the outside
// folder holds the same names, so a call led astray would find them.
const char* const NAMES[] = {"A", "B", "T", "X.TXT", "Y.DAT", "L", "M", "UP", "a", "x.txt"};
constexpr size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

std::string host_path(Input& in) {
  const int depth = 1 + in.byte() % 3;
  std::string p;
  for (int i = 0; i < depth; ++i) p += (i ? "/" : "") + std::string(NAMES[in.byte() % NAME_COUNT]);
  return p;
}

std::string link_target(Input& in, const std::string& root) {
  const std::string c = root + "/c", d = root + "/d", out = root + "/outside";
  const std::string targets[] = {"A", "../A", "..", ".", "../..", c, c + "/A", c + "/A/../..", d, d + "/X.TXT",
                                 out, out + "/X.TXT", "L", "X.TXT", "nothing", "A/X.TXT", "../../outside"};
  return targets[in.byte() % (sizeof targets / sizeof targets[0])];
}

// Makes the folders from `root` down to the parent of `rel`, one component
// at a time; false when a component is a link, a FIFO or a file, so that
// building the tree never follows a link out of the sandbox (a link to
// "../.." would otherwise plant files beside it) nor opens a FIFO.
bool make_parents(const std::string& root, const std::string& rel) {
  std::string at = root;
  for (size_t from = 0, slash; (slash = rel.find('/', from)) != std::string::npos; from = slash + 1) {
    at += "/" + rel.substr(from, slash - from);
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (::mkdir(at.c_str(), 0777) != 0) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
  }
  return true;
}

// A file made new; an entry already there (a FIFO, a link, a file) is left
// as it is, never opened.
void make_file(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const ssize_t put = ::write(fd, bytes.data(), bytes.size());
  (void)put;
  ::close(fd);
}

void build_tree(Input& in, const std::string& root) {
  const int steps = in.byte() % 32;
  for (int i = 0; i < steps && in.more(); ++i) {
    const uint8_t kind = in.byte();
    const std::string rel = ((kind & 0x80) ? "d/" : "c/") + host_path(in);
    const std::string path = root + "/" + rel;
    const bool placed = make_parents(root, rel);
    switch (kind % 4) {
      case 0:
        if (placed) ::mkdir(path.c_str(), 0777);
        break;
      case 1: {
        const std::string bytes = in.bytes(in.byte() % 16);
        if (placed) make_file(path, bytes);
        break;
      }
      case 2: {
        const std::string target = link_target(in, root);
        if (placed) ::symlink(target.c_str(), path.c_str());
        break;
      }
      default:
        if (placed) ::mkfifo(path.c_str(), 0666);
        break;
    }
  }
}

std::string dos_path(Input& in) {
  static const char* const DRIVES[] = {"C:\\", "D:\\", "E:\\", "C:", ""};
  std::string p = DRIVES[in.byte() % 5];
  const int depth = in.byte() % 4;
  for (int i = 0; i < depth; ++i) {
    const uint8_t b = in.byte();
    p += (i ? "\\" : "") + std::string(b >= 0xF0 ? ".." : NAMES[b % NAME_COUNT]);
  }
  return p;
}

bool covers(const std::string& place, const std::string& changed) {
  return changed == place || (changed.size() > place.size() && changed.compare(0, place.size(), place) == 0 &&
                              changed[place.size()] == '/');
}

bool is_below_dos(const std::string& path, const std::string& named) {
  return path == named || (path.size() > named.size() && path.compare(0, named.size(), named) == 0 &&
                           (named.back() == '\\' || path[named.size()] == '\\'));
}

void copy_file(Dos& dos, const std::string& from, const std::string& to) {
  uint16_t in = 0, out = 0;
  if (dos.open(from, 0, in) != 0) return;
  if (dos.create(to, 0, out) == 0) {
    char buf[64];
    uint16_t got = 0, put = 0;
    while (dos.read(in, buf, sizeof buf, got) == 0 && got > 0 && dos.write(out, buf, got, put) == 0) {
    }
    dos.close(out);
  }
  dos.close(in);
}

// Runs one call; the DOS paths it names go to `named`.
void run_call(Dos& dos, Input& in, std::vector<std::string>& named) {
  const uint8_t op = in.byte();
  const std::string a = dos_path(in);
  if (std::getenv("FUZZ_PATHS_VERBOSE")) std::fprintf(stderr, "call %d %s\n", op % 13, a.c_str());
  named.push_back(a);
  uint16_t h = 0;
  switch (op % 13) {
    case 0:
      if (dos.create(a, in.byte() & 0x27, h) == 0) {
        const std::string data = in.bytes(in.byte() % 8);
        uint16_t w = 0;
        dos.write(h, data.data(), static_cast<uint16_t>(data.size()), w);
        dos.close(h);
      }
      break;
    case 1:
      if (dos.open(a, 1 + in.byte() % 2, h) == 0) {
        uint16_t w = 0;
        dos.write(h, "zz", 2, w);
        dos.close(h);
      }
      break;
    case 2: dos.unlink(a); break;
    case 3: {
      const std::string b = dos_path(in);
      named.push_back(b);
      dos.rename(a, b);
      break;
    }
    case 4: dos.mkdir(a); break;
    case 5: dos.rmdir(a); break;
    case 6: dos.remove_tree(a); break;
    case 7: dos.set_attr(a, in.byte() & 0x3F); break;
    case 8: {
      const std::string b = dos_path(in);
      named.push_back(b);
      dos.replace(a, b);
      break;
    }
    case 9: dos.chdir(a); break;
    case 10: {
      const std::string b = dos_path(in);
      named.push_back(b);
      copy_file(dos, a, b);
      break;
    }
    case 11: {
      FindData f;
      for (int rc = dos.find_first(a + "\\*.*", 0x37, f); rc == 0; rc = dos.find_next(f)) {
      }
      break;
    }
    default: {
      uint16_t attr = 0;
      dos.get_attr(a, attr);
      std::string host;
      dos.host_path(a, host);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Sandbox& box = sandbox();
  box.clear();
  // The drives live in r/, one level below the compared folder, so that a
  // link to "../.." from a drive's top still lands in what is compared; the
  // names wait there and in the outside/ folders for a call led astray.
  const std::string top = box.path();
  const std::string root = top + "/r";
  Input in(data, size);
  const uint8_t flags = in.byte();
  for (const char* dir : {"r", "r/c", "r/c/A", "r/d", "r/outside", "outside"}) ::mkdir((top + "/" + dir).c_str(), 0777);
  for (const char* name : NAMES)
    for (const char* at : {"r/outside/", "outside/", ""}) box.put(std::string(at) + name, "outside");
  box.put("r/c/A/X.TXT", "c");
  box.put("r/d/X.TXT", "d");
  build_tree(in, root);

  DosConfig config;
  config.drives.push_back(DriveMapping{'C', root + "/c", DriveType::hard_disk, "", false});
  config.drives.push_back(DriveMapping{'D', root + "/d", DriveType::hard_disk, "", (flags & 1) != 0});
  if (flags & 2) config.drives.push_back(DriveMapping{'E', root + "/c/A", DriveType::hard_disk, "", true});
  Dos dos(config);
  std::vector<DosChange> reported;
  dos.set_change_observer([&](const DosChange& c) { reported.push_back(c); });

  for (int calls = 0; calls < 48 && in.more(); ++calls) {
    const test::TreeSnapshot before = test::snapshot_tree(top);
    reported.clear();
    std::vector<std::string> named;
    run_call(dos, in, named);
    const test::TreeSnapshot after = test::snapshot_tree(top);
    std::vector<std::string> places;
    for (const DosChange& c : reported) {
      bool ours = false;
      for (const std::string& n : named) {
        std::string canon;
        if (dos.canonical(n, canon) != 0) continue;
        ours = ours || is_below_dos(c.dos_path, canon) || (!c.to_dos_path.empty() && is_below_dos(c.to_dos_path, canon));
      }
      require(ours, "a change was reported for a path the call did not name");
      for (const std::string* h : {&c.host_path, &c.to_host_path}) {
        if (h->empty()) continue;
        require(covers(root, *h) && h->size() > root.size(), "a reported change lies outside the sandbox");
        places.push_back(h->substr(top.size() + 1));
      }
    }
    std::vector<std::string> changed;
    for (const auto& [path, value] : before) {
      auto it = after.find(path);
      if (it == after.end() || it->second != value) changed.push_back(path);
    }
    for (const auto& [path, value] : after)
      if (!before.count(path)) changed.push_back(path);
    for (const std::string& path : changed) {
      if (std::getenv("FUZZ_PATHS_VERBOSE")) std::fprintf(stderr, "changed: %s (call %s)\n", path.c_str(), named.front().c_str());
      require(covers("r/c", path) || covers("r/d", path), "something outside the drives changed");
      require(!((flags & 1) && covers("r/d", path)), "the read-only drive D: changed");
      require(!((flags & 2) && covers("r/c/A", path)), "the read-only mapping of C:\\A changed");
      bool explained = false;
      for (const std::string& p : places) explained = explained || covers(p, path);
      if (!explained)
        for (const std::string& p : places) std::fprintf(stderr, "  reported: %s\n", p.c_str());
      require(explained, "an entry changed that no reported change explains");
    }
  }
  return 0;
}
