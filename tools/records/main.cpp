// dosinst-records: makes installer program files and manages the linked
// records (script, archives, texts) appended to them.
//   new FILE                          a minimal MZ program ready for records
//   add FILE NAME SOURCE [--scramble [--key M,A]]  append SOURCE as the record NAME
//   list FILE [--key M,A]             the records in chain order, with their pairs
//   extract FILE NAME [OUT] [--key M,A]  write a record's data (unscrambled)
//   rm FILE NAME                      remove a record
//   replace FILE NAME SOURCE [--key M,A]  new data for a record, in its place
// Exit codes: 0 done, 1 failed, 2 usage.
#include <iostream>
#include <string>
#include <vector>

#include "records_commands.h"

namespace {

const char USAGE[] =
    "usage: dosinst-records COMMAND FILE [ARGUMENTS]\n"
    "  new FILE                           write a minimal MZ program (on DOS it only\n"
    "                                     says that it needs dosinst) ready for records\n"
    "  add FILE NAME SOURCE [--scramble [--key M,A]]\n"
    "                                     append SOURCE as the record NAME (1 to 12\n"
    "                                     characters; \":\" in front is dropped);\n"
    "                                     scrambled with our pair or M,A (decimal or\n"
    "                                     0x hex); archives are never scrambled\n"
    "  list FILE [--key M,A]              list the records: name, length, kind, offset,\n"
    "                                     and the pair a scrambled record reads with\n"
    "  extract FILE NAME [OUT] [--key M,A]\n"
    "                                     write the record's data to OUT (default NAME)\n"
    "  rm FILE NAME                       remove the record NAME\n"
    "  replace FILE NAME SOURCE [--key M,A]\n"
    "                                     put SOURCE into the record NAME, in its place\n"
    "                                     and scrambled with its own pair\n"
    "  --help, --version                  this text; the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "dosinst-records " << DOSINST_VERSION << "\n";
    return 0;
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  if (args.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  return dosinst::tools::run_records_command(args, std::cout, std::cerr);
}
