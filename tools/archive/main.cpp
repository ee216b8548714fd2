// dosinst-archive: builds and reads the archives that the extract command
// unpacks.
//   a [-0|-5] [-jN] ARCHIVE FILE...  add files (method 5 unless -0), on N threads
//   l ARCHIVE                     list members
//   t ARCHIVE                     decode every member and check its CRC
//   x ARCHIVE [DIR] [PATTERN...]  extract members into DIR
//   import FILE.LZH ARCHIVE       convert a standard .lzh into this format
//   export ARCHIVE FILE.LZH       convert an archive into a standard .lzh
// Exit codes: 0 done, 1 failed (I/O, damaged archive, CRC), 2 usage.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "archive_commands.h"

namespace {

const char USAGE[] =
    "usage: dosinst-archive COMMAND ARCHIVE [ARGUMENTS]\n"
    "  a [-0|-5] [-jN] ARCHIVE FILE...\n"
    "                                add files; -5 compresses (-lh5-, the default),\n"
    "                                -0 stores; a member of the same name is replaced;\n"
    "                                -jN compresses on N threads (default: all cores)\n"
    "  l ARCHIVE                     list the members\n"
    "  t ARCHIVE                     decode every member and check its CRC\n"
    "  x ARCHIVE [DIR] [PATTERN...]  extract the members that match a pattern\n"
    "                                (\"*\" and \"?\", letter case ignored; default *)\n"
    "                                into DIR (default: the current directory)\n"
    "  import FILE.LZH ARCHIVE       convert a standard .lzh archive (header level\n"
    "                                0, 1 or 2; -lh0-, -lh4-, -lh5-) into this format\n"
    "  export ARCHIVE FILE.LZH       write the archive as a standard level-1 .lzh\n"
    "  --help, --version             this text; the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "dosinst-archive " << DOSINST_VERSION << "\n";
    return 0;
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  if (args.size() < 2) {
    std::cerr << USAGE;
    return dosinst::tools::EXIT_USAGE;
  }
  return dosinst::tools::run_archive_command(args, std::cout, std::cerr);
}
