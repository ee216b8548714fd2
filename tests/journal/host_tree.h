// Everything a folder holds, for comparing a drive before a run and after
// its undo: every entry below it with its kind, bytes, permission bits,
// owner, modification time and DOS attribute bits.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace dosinst::test {

struct HostEntryState {
  char kind = '?';  // 'f' file, 'd' directory
  std::string bytes;
  unsigned mode = 0, uid = 0, gid = 0;
  long long mtime_ns = 0;  // files only: a folder's time moves with what is put into it
  int dos_bits = -1;       // the extended attribute that keeps hidden, system, archive; -1 none

  bool operator==(const HostEntryState&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const HostEntryState& e) {
  return os << e.kind << " mode " << std::oct << e.mode << std::dec << " uid " << e.uid << " mtime " << e.mtime_ns
            << " bits " << e.dos_bits << " " << e.bytes.size() << " bytes";
}

using HostTree = std::map<std::string, HostEntryState>;

inline HostTree host_tree(const std::string& root) {
  HostTree tree;
  for (const auto& it : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = it.path().string();
    struct stat st {};
    ::lstat(path.c_str(), &st);
    HostEntryState e;
    e.kind = S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : 'l';
    e.mode = st.st_mode & 07777;
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    unsigned char bits = 0;
    if (::lgetxattr(path.c_str(), "user.dosinst.attr", &bits, 1) == 1) e.dos_bits = bits;
    if (e.kind == 'f') {
      e.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
      std::ifstream in(path, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      e.bytes = s.str();
    }
    tree[path.substr(root.size())] = e;
  }
  return tree;
}

}  // namespace dosinst::test
