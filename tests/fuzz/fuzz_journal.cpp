// Random journal lines through dosinst --undo over a small drive C:: the
// journal is refused or undone, never a crash, and whatever the lines say,
// nothing outside the drive's folder changes (a folder beside it, the
// journal's own backups), and a dry run changes nothing at all. Inputs
// that would map a drive of their own are skipped before the undo runs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fuzz_sandbox.h"
#include "journal/journal_format.h"
#include "journal/undo.h"

namespace {

using dosinst::fuzz::require;
using dosinst::fuzz::Sandbox;
namespace fs = std::filesystem;

// Every entry below a folder with its bytes ("" for a folder).
std::map<std::string, std::string> contents(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string bytes;
    if (it->is_regular_file(ec)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      bytes = s.str();
    }
    out[it->path().string().substr(root.size())] = bytes;
  }
  return out;
}

struct World {
  Sandbox drive, beside, journal;
  void reset() const {
    drive.clear();
    drive.put("A.TXT", "a");
    fs::create_directories(drive.path() + "/D");
    drive.put("D/B.TXT", "b");
    beside.clear();
    beside.put("OUT.TXT", "stays");
    journal.clear();
    fs::create_directories(journal.path() + "/backups");
    journal.put("backups/000001", "backup one");
    journal.put("backups/000002", "");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 1) return 0;
  const bool force = data[0] & 1, dry_run = data[0] & 2;
  std::string text = std::string(dosinst::JOURNAL_MAGIC) + "\t1\ndrive\tC\t" + world.drive.path() + "\n" +
                     std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The undo maps exactly the drives the journal names: only C: may be one.
  dosinst::JournalContents parsed;
  std::string error;
  if (dosinst::parse_journal(text, parsed, error) &&
      (parsed.drives.size() != 1 || parsed.drives[0].host_dir != world.drive.path()))
    return 0;
  world.reset();
  world.journal.put(dosinst::JOURNAL_FILE, text);
  const auto drive_before = contents(world.drive.path());
  const auto beside_before = contents(world.beside.path());
  const auto journal_before = contents(world.journal.path());
  std::ostringstream out, err;
  const int code = dosinst::run_undo({world.journal.path(), force, dry_run}, out, err);
  require(code == 0 || code == 1 || code == 2, "undo ended with an unknown exit code");
  require(contents(world.beside.path()) == beside_before, "undo changed a folder beside the drive");
  require(contents(world.journal.path()) == journal_before, "undo changed its journal");
  if (dry_run) require(contents(world.drive.path()) == drive_before, "a dry run changed the drive");
  return 0;
}
