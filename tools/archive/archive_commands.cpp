/*
 * Carries out the commands of the archive tool, chosen by the first argument, and returns an exit
 * code, with messages on two streams. Adding reads the old archive into memory, copies the members
 * that stay and appends the newly encoded ones to a temporary file, which replaces the archive at
 * the end. Listing, testing and extracting share one walk over the headers and differ in what they
 * do with each member's data; the next header is read from wherever that step leaves the stream.
 * Testing and extracting use the same checked unpacking, with different sinks.
 */
#include "archive_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>

#include "archive/member_data.h"
#include "archive/member_header.h"
#include "archive_format.h"
#include "host_file.h"
#include "lzh_commands.h"
#include "member_pool.h"

namespace dosinst::tools {

namespace {

namespace fs = std::filesystem;

class FileOutput : public ArchiveOutput {
 public:
  // An existing file is emptied here, before any data are unpacked.
  explicit FileOutput(const std::string& path) : f_(path, std::ios::binary | std::ios::trunc) {}
  bool ok() const { return static_cast<bool>(f_); }
  size_t write(const uint8_t* data, size_t count) override {
    f_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    // A return below `count` reports the failure. The stream keeps its error state, so later
    // writes fail as well.
    return f_ ? count : 0;
  }

 private:
  std::ofstream f_;
};

int64_t mtime_seconds(const std::string& path) {
  struct stat st {};
  // A file that cannot be examined gets time 0.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

// Letter case is ignored, so adding readme.txt replaces a stored README.TXT.
bool same_name(const std::string& a, const std::string& b) { return upper_ascii(a) == upper_ascii(b); }

// The thread count of "-jN" (1 to 256); 0 when the text is not one.
unsigned thread_count_of(const std::string& text) {
  // With at most three characters, all digits, std::stoul can neither throw nor overflow. "007"
  // gives 7, while "0" and "257" give 0.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned n = static_cast<unsigned>(std::stoul(text));
  return n >= 1 && n <= 256 ? n : 0;
}

// The archive being written: a new file beside the old one, which takes
// its place only once it is whole.
class ArchiveWriter {
 public:
  // The new file is in the archive's own folder, so the rename in finish() stays on one file
  // system; the process id keeps two runs from using the same name.
  explicit ArchiveWriter(const std::string& archive)
      : archive_(archive), temp_(archive + ".new-" + std::to_string(::getpid())) {
    f_.open(temp_, std::ios::binary | std::ios::trunc);
  }
  // Runs on each early return of add, so a failed command leaves no partial file behind and the
  // old archive as it was. The error_code form keeps remove from throwing out of a destructor.
  ~ArchiveWriter() {
    if (!done_) {
      f_.close();
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  bool ok() const { return static_cast<bool>(f_); }
  bool write(const std::string& bytes) {
    f_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f_);
  }
  // Ends the archive with its 0 byte and puts it in place of the old one.
  bool finish() {
    f_.put('\0');
    // Closed before the check, because closing writes out the buffered bytes and a full disk may
    // show only then.
    f_.close();
    if (!f_) return false;
    std::error_code ec;
    fs::rename(temp_, archive_, ec);
    // If the rename fails, done_ stays false and the destructor removes the new file.
    done_ = !ec;
    return done_;
  }

 private:
  std::string archive_, temp_;
  std::ofstream f_;
  bool done_ = false;
};

int add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PoolOptions pool;
  pool.threads = default_thread_count();
  std::string archive;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-0") {
      pool.compress = false;
    } else if (args[i] == "-5") {
      // -0 and -5 count wherever they stand, and the last one wins. -jN counts only before the
      // archive name; behind it, such a text is taken for a file.
      pool.compress = true;
    } else if (archive.empty() && args[i].rfind("-j", 0) == 0) {
      pool.threads = thread_count_of(args[i].substr(2));
      if (pool.threads == 0) {
        err << "dosinst-archive: " << args[i] << ": the thread count must be 1 to 256\n";
        return EXIT_USAGE;
      }
    } else if (archive.empty()) {
      archive = args[i];
    } else {
      files.push_back(args[i]);
    }
  }
  if (archive.empty() || files.empty()) {
    err << "dosinst-archive: a needs an archive and at least one file\n";
    return EXIT_USAGE;
  }
  std::string image;
  std::vector<MemberSpan> old;
  if (fs::exists(archive)) {
    std::string error;
    // The old archive is checked as a whole before anything is written. An empty `error` means
    // that reading the file failed, not parsing it.
    if (!read_file(archive, image) || !member_spans(image, old, error)) {
      err << "dosinst-archive: " << archive << ": " << (error.empty() ? "cannot read" : error) << "\n";
      return EXIT_FAILED;
    }
  }
  std::vector<MemberJob> jobs;
  // All files are checked before the writer is made, so a wrong name costs no encoding and creates
  // no temporary file.
  for (const std::string& f : files) {
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) {
      err << "dosinst-archive: " << f << ": not a file\n";
      return EXIT_FAILED;
    }
    MemberJob job;
    job.path = f;
    job.name = stored_name(f);
    // The header's size is stored in one byte, so the name and the fixed part together may not
    // pass 255.
    if (job.name.empty() || job.name.size() > 255 - MIN_HEADER_SIZE) {
      err << "dosinst-archive: " << f << ": name cannot be stored (1 to " << 255 - MIN_HEADER_SIZE
          << " characters)\n";
      return EXIT_FAILED;
    }
    job.size = fs::file_size(f, ec);
    job.dos_stamp = dos_stamp_of(mtime_seconds(f));
    jobs.push_back(std::move(job));
  }
  ArchiveWriter writer(archive);
  if (!writer.ok()) {
    err << "dosinst-archive: " << archive << ": cannot write\n";
    return EXIT_FAILED;
  }
  for (const MemberSpan& s : old) {
    bool replaced = false;
    // Members that are not replaced keep their order and are copied byte for byte. A replaced one
    // is left out here and comes back at the end, among the new members.
    for (const MemberJob& j : jobs) replaced = replaced || same_name(s.name, j.name);
    if (!replaced && !writer.write(image.substr(s.offset, s.length))) {
      err << "dosinst-archive: " << archive << ": cannot write\n";
      return EXIT_FAILED;
    }
  }
  image.clear();
  // clear() alone keeps the memory; this asks for the old archive's bytes to be given back before
  // the encoding starts.
  image.shrink_to_fit();
  // An empty string means success. The callback returns false to stop the encoding, and a name is
  // reported only after its bytes were written.
  const std::string error = encode_members(jobs, pool, [&](const MemberJob& job, const std::string& encoded) {
    if (!writer.write(encoded)) return false;
    out << "added " << job.name << "\n";
    return true;
  });
  // The text "cannot write" is compared as it is, to report the archive's name with it. finish()
  // runs only if there was no error, so otherwise the old archive stays in place.
  if (error == "cannot write" || (error.empty() && !writer.finish())) {
    err << "dosinst-archive: " << archive << ": cannot write\n";
    return EXIT_FAILED;
  }
  if (!error.empty()) {
    err << "dosinst-archive: " << error << "\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// Walks the members of an archive; `visit` gets each header with the
// stream standing behind it and returns false to stop with a failure.
template <typename Visit>
int each_member(const std::string& archive, std::ostream& err, Visit visit) {
  std::string image;
  if (!read_file(archive, image)) {
    err << "dosinst-archive: " << archive << ": cannot read\n";
    return EXIT_FAILED;
  }
  MemoryInput in(image);
  auto u = std::make_unique<Unpacker>();
  // One Unpacker and one CRC table serve all members of the walk.
  build_crc_table(u->crc);
  MemberHeader h;
  int status = EXIT_OK;
  for (;;) {
    HeaderRead r = read_member_header(in, u->crc, h);
    if (r == HeaderRead::end) return status;
    if (r == HeaderRead::sum_error) {
      err << "dosinst-archive: " << archive << ": header sum error\n";
      // A header that fails its sum gives no dependable size, so the start of the next one is
      // unknown and the walk ends.
      return EXIT_FAILED;
    }
    // A false from `visit` is remembered but does not end the walk: the members behind a bad one
    // are still handled, and the command fails at the end.
    if (!visit(in, h, *u)) status = EXIT_FAILED;
  }
}

int list(const std::string& archive, std::ostream& out, std::ostream& err) {
  out << "    size  packed ratio method  crc   name\n";
  uint64_t size = 0, packed = 0;
  unsigned count = 0;
  int status = each_member(archive, err, [&](ArchiveInput& in, const MemberHeader& h, Unpacker&) {
    // Computed in 64 bits, as the size times 100 can pass 32 bits. The division cuts off: 999 of
    // 1000 bytes give 99. An empty member counts as 100 instead of dividing by zero.
    unsigned ratio = h.unpacked ? static_cast<unsigned>(uint64_t{h.compressed} * 100 / h.unpacked) : 100;
    char method[6];
    std::snprintf(method, sizeof method, "%.5s", reinterpret_cast<const char*>(h.bytes.data()));
    char line[64];
    std::snprintf(line, sizeof line, "%8u %7u %4u%% %-6s %04x  ", h.unpacked, h.compressed, ratio, method, h.crc);
    // The name is written apart from the fixed buffer, so its length does not matter there.
    out << line << h.name << "\n";
    size += h.unpacked;
    packed += h.compressed;
    ++count;
    return in.skip(h.compressed);
  });
  out << std::setw(8) << size << " " << std::setw(7) << packed << "  " << count << " member(s)\n";
  return status;
}

// Unpacks one member into `sink`; reports a failure on `err`.
bool unpack_checked(ArchiveInput& in, const MemberHeader& h, Unpacker& u, ArchiveOutput& sink, std::ostream& err) {
  if (!h.method_known()) {
    err << "dosinst-archive: " << h.name << ": unknown method " << static_cast<unsigned>(h.method_byte()) << "\n";
    // Skips the data so that the walk finds the next header.
    in.skip(h.compressed);
    return false;
  }
  try {
    if (unpack_member(in, h, u, sink) != UnpackResult::ok) {
      err << "dosinst-archive: " << h.name << ": data cut short\n";
      return false;
    }
  } catch (const BadTable&) {
    err << "dosinst-archive: " << h.name << ": bad table\n";
    return false;
  } catch (const WriteFailed&) {
    err << "dosinst-archive: " << h.name << ": cannot write\n";
    return false;
  }
  // The sum is known only after the last byte, so the sink has already received the data when a
  // mismatch is found.
  if (u.crc.value != h.crc) {
    err << "dosinst-archive: " << h.name << ": CRC error\n";
    return false;
  }
  return true;
}

class NullOutput : public ArchiveOutput {
 public:
  // Reports all bytes as taken, so that the member is unpacked to its end and its CRC can be
  // checked.
  size_t write(const uint8_t*, size_t count) override { return count; }
};

int test(const std::string& archive, std::ostream& out, std::ostream& err) {
  return each_member(archive, err, [&](ArchiveInput& in, const MemberHeader& h, Unpacker& u) {
    NullOutput sink;
    bool ok = unpack_checked(in, h, u, sink, err);
    out << h.name << (ok ? ": OK\n" : ": FAILED\n");
    return ok;
  });
}

// The target of x, made with its missing parents as unzip -d does; a path
// that exists and is no directory is refused.
bool make_target_directory(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (fs::exists(dir, ec)) {
    err << "dosinst-archive: " << dir << ": exists and is not a directory\n";
    return false;
  }
  if (!fs::create_directories(dir, ec) || ec) {
    err << "dosinst-archive: " << dir << ": cannot create the directory (" << ec.message() << ")\n";
    return false;
  }
  return true;
}

int extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string dir = args.size() > 2 ? args[2] : ".";
  // std::min keeps the iterator inside the vector when no directory is given: with two arguments
  // the range is empty and "*" takes all members. Patterns can be given only behind a directory.
  std::vector<std::string> patterns(args.begin() + std::min<size_t>(3, args.size()), args.end());
  if (patterns.empty()) patterns.push_back("*");
  if (!make_target_directory(dir, err)) return EXIT_FAILED;
  unsigned number = 0;
  return each_member(args[1], err, [&](ArchiveInput& in, const MemberHeader& h, Unpacker& u) {
    // Counts the members that are not wanted too, so the number in the message is the position in
    // the archive.
    ++number;
    bool wanted = false;
    for (const std::string& p : patterns) wanted = wanted || match_pattern(h.name, p);
    if (!wanted) return in.skip(h.compressed);
    const std::string file = member_file_name(h.name);
    if (!usable_file_name(file)) {
      err << "dosinst-archive: member " << number << " has no file name";
      if (!h.name.empty()) err << " (stored as '" << h.name << "')";
      err << "\n";
      // Skips the data for the sake of the next header, but counts as a failure either way.
      return in.skip(h.compressed) && false;
    }
    const std::string path = (fs::path(dir) / file).string();
    FileOutput sink(path);
    if (!sink.ok()) {
      err << "dosinst-archive: " << path << ": cannot create\n";
      in.skip(h.compressed);
      return false;
    }
    bool ok = unpack_checked(in, h, u, sink, err);
    if (ok) out << "extracted " << path << "\n";
    return ok;
  });
}

}  // namespace

int run_archive_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The caller must pass at least the command word.
  const std::string& cmd = args[0];
  if (cmd == "a") return add(args, out, err);
  if (args.size() < 2) {
    err << "dosinst-archive: " << cmd << " needs an archive\n";
    return EXIT_USAGE;
  }
  // With surplus arguments l and t match no branch and end in the usage error below.
  if (cmd == "l" && args.size() == 2) return list(args[1], out, err);
  if (cmd == "t" && args.size() == 2) return test(args[1], out, err);
  if (cmd == "x") return extract(args, out, err);
  if (cmd == "import") return import_lzh(args, out, err);
  if (cmd == "export") return export_lzh(args, out, err);
  err << "dosinst-archive: unknown command or arguments: " << cmd << " (see --help)\n";
  return EXIT_USAGE;
}

}  // namespace dosinst::tools
