/*
 * Converts archives between this format's method identifiers and the "-lhN-" ones. Both commands
 * go through convert, which loads the whole source, test-decodes each member, builds the new image
 * in memory and writes it last. The packed data is carried over unchanged; the headers are built
 * anew.
 */
#include "lzh_commands.h"

#include <memory>
#include <ostream>

#include "archive/member_data.h"
#include "archive/member_header.h"
#include "archive_commands.h"
#include "host_file.h"
#include "level1_member.h"
#include "lzh_reader.h"

namespace dosinst::tools {

namespace {

class NullOutput : public ArchiveOutput {
 public:
  // Reports all bytes as taken and keeps none, since the check needs just the CRC gathered in the
  // Unpacker.
  size_t write(const uint8_t*, size_t count) override { return count; }
};

// Decodes the member as the extract command would and compares its CRC.
bool member_sound(const PackedMember& m, std::string& why) {
  // The member gets this format's header whichever kind of archive it came from, so one reader
  // serves imports and exports alike.
  MemoryInput in(level1_member(m, own_method_id(m.method), ' '));
  auto u = std::make_unique<Unpacker>();
  // Comes before the header read, which is handed the same Crc16.
  build_crc_table(u->crc);
  MemberHeader h;
  NullOutput sink;
  try {
    if (read_member_header(in, u->crc, h) != HeaderRead::member || unpack_member(in, h, *u, sink) != UnpackResult::ok) {
      why = "data cut short";
      return false;
    }
  } catch (const BadTable&) {
    why = "bad table";
    return false;
  }
  if (u->crc.value != m.crc) {
    why = "CRC error";
    return false;
  }
  return true;
}

// Returns the exit code so that a caller can report and leave in one statement.
int fail(std::ostream& err, const std::string& message) {
  err << "dosinst-archive: " << message << "\n";
  return EXIT_FAILED;
}

// Reads `from`, checks every member and writes them to `to` with the
// target's method identifiers; `ids` is the source's kind.
int convert(const std::string& from, MethodIds ids, const std::string& to, std::ostream& out, std::ostream& err) {
  std::string image;
  if (!read_file(from, image)) return fail(err, from + ": cannot read");
  std::vector<PackedMember> members;
  std::string error;
  if (!read_lzh(image, ids, members, error)) return fail(err, from + ": " + error);
  std::string result;
  for (const PackedMember& m : members) {
    // A single unsound member ends the conversion before write_file is reached, so no partly
    // converted archive is written.
    if (!member_sound(m, error)) return fail(err, from + ": " + m.name + ": " + error);
    const bool to_lha = ids == MethodIds::own;
    result += to_lha ? level1_member(m, lha_method_id(m.method), 'M') : level1_member(m, own_method_id(m.method), ' ');
  }
  // A zero where the next member's size byte would stand closes the archive.
  result.push_back('\0');
  if (!write_file(to, result)) return fail(err, to + ": cannot write");
  // Members are reported after the write has succeeded, so a failed write leaves no list of
  // conversions.
  for (const PackedMember& m : members)
    out << (ids == MethodIds::lha ? "imported " : "exported ") << m.name << " ("
        << (ids == MethodIds::lha ? lha_method_id(m.method) + " -> " + own_method_id(m.method)
                                  : own_method_id(m.method) + " -> " + lha_method_id(m.method))
        << ")\n";
  return EXIT_OK;
}

// True means the arguments are fine: the command letter, the source and the target.
bool usage(const std::vector<std::string>& args, const char* what, std::ostream& err) {
  if (args.size() == 3) return true;
  err << "dosinst-archive: " << args[0] << " needs " << what << "\n";
  return false;
}

}  // namespace

int import_lzh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!usage(args, "FILE.LZH ARCHIVE", err)) return EXIT_USAGE;
  return convert(args[1], MethodIds::lha, args[2], out, err);
}

int export_lzh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!usage(args, "ARCHIVE FILE.LZH", err)) return EXIT_USAGE;
  return convert(args[1], MethodIds::own, args[2], out, err);
}

}  // namespace dosinst::tools
