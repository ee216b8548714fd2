/*
 * Opens either a record inside the program file or an ordinary DOS file, and lets both be read
 * through one LinkedFile. Opening a record walks the header chain that starts from the MZ header,
 * leaves the DOS handle at the record's data and, if that data is scrambled, settles the key pair.
 * Later reads continue from there, with read_pos kept in step with the handle because unscrambling
 * depends on it. A pair found for SELF.SCR is left in run.program_key, where records opened later
 * can fall back on it.
 */
#include "startup/linked_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/program_exit.h"
#include "startup/linked_record_format.h"
#include "startup/run.h"
#include "startup/script_lines.h"

namespace dosinst {

namespace {

namespace rec = linked_record;

// Low byte first: the bytes 34h 12h give 0x1234.
uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t dword_at(const uint8_t* p) { return word_at(p) | (static_cast<uint32_t>(word_at(p + 2)) << 16); }

// A short read counts as failure, so a truncated header is never parsed.
bool read_exact(Dos& dos, uint16_t h, uint8_t* buffer, uint16_t count) {
  uint16_t got = 0;
  return dos.read(h, buffer, count, got) == doserr::OK && got == count;
}

bool seek_to(Dos& dos, uint16_t h, uint32_t offset) {
  uint32_t at = 0;
  return dos.seek(h, static_cast<int32_t>(offset), 0, at) == doserr::OK;
}

// A name of 12 characters fills the field with no zero after it, hence the bound besides the zero
// test.
std::string record_name(const uint8_t* field) {
  std::string name;
  for (uint32_t i = 0; i < rec::NAME_SIZE && field[i] != 0; ++i) name.push_back(static_cast<char>(field[i]));
  return name;
}

// Walks the record chain from the MZ header; leaves the handle positioned
// at the data of the record named `wanted` and returns true when found.
bool find_record(Dos& dos, uint16_t h, const std::string& wanted, LinkedFile& file) {
  std::array<uint8_t, 6> mz{};
  if (!read_exact(dos, h, mz.data(), 6)) return false;
  uint32_t offset = rec::first_record_offset(word_at(&mz[2]), word_at(&mz[4]));
  // A chain never has more records than its file has headers; the bound
  // stops a chain that points back at itself.
  for (int guard = 0; offset != rec::LAST && guard < 65536; ++guard) {
    std::array<uint8_t, rec::HEADER_SIZE> header{};
    // The magic is checked before the rest is read, so a program file with other data or nothing
    // at this offset simply counts as having no such record.
    if (!seek_to(dos, h, offset) || !read_exact(dos, h, header.data(), 6)) return false;
    if (std::string_view(reinterpret_cast<const char*>(header.data()), 6) != rec::MAGIC) return false;
    if (!read_exact(dos, h, header.data() + 6, rec::HEADER_SIZE - 6)) return false;
    // Must come before offset moves on to the next record. After a miss these fields describe the
    // last record visited, so only the handle tells whether one was opened.
    file.data_offset = offset + rec::HEADER_SIZE;
    offset = dword_at(&header[rec::NEXT_OFFSET]);
    file.length = dword_at(&header[rec::LENGTH_OFFSET]);
    file.scrambled = header[rec::FLAG_OFFSET];
    file.read_pos = 0;
    if (equal_folded(record_name(&header[rec::NAME_OFFSET]), wanted)) return true;
  }
  return false;
}

// Up to the first SAMPLE_LIMIT bytes of the record's data, as stored; the
// handle is left at the data's start.
std::vector<uint8_t> stored_sample(Dos& dos, uint16_t h, const LinkedFile& file) {
  std::vector<uint8_t> sample(std::min<size_t>(file.length, scramble::SAMPLE_LIMIT));
  size_t done = 0;
  while (done < sample.size()) {
    // A DOS read takes a 16-bit count, so a larger sample is gathered in pieces.
    const uint16_t want = static_cast<uint16_t>(std::min<size_t>(sample.size() - done, 0x8000));
    uint16_t got = 0;
    if (dos.read(h, sample.data() + done, want, got) != doserr::OK || got == 0) break;
    done += got;
  }
  sample.resize(done);
  // Without this rewind the first linked_read would start behind the sample while read_pos is
  // still 0, and the key would be out of step.
  seek_to(dos, h, file.data_offset);
  return sample;
}

// Order of preference: the forced pair, the pair found from the data, the script's pair, our own
// pair. A forced pair skips the sampling altogether.
void choose_key(Run& run, uint16_t h, const std::string& name, LinkedFile& file) {
  if (run.forced_key) {
    file.key = *run.forced_key;
    return;
  }
  const bool script = equal_folded(name, "SELF.SCR");
  const std::vector<uint8_t> sample = stored_sample(run.machine.dos, h, file);
  const scramble::KeyResult found =
      scramble::find_key(sample, script ? scramble::Content::script : scramble::Content::text);
  if (found.verdict != scramble::Verdict::no_key) {
    file.key = found.pair;
    if (script) run.program_key = found.pair;
    return;
  }
  if (script) file.key_candidates = scramble::candidates_text(found.candidates);
  file.key = run.program_key.value_or(scramble::own_pair());
}

void open_record(Run& run, const std::string& name, LinkedFile& file) {
  Dos& dos = run.machine.dos;
  const std::string& self = dos.program_path();
  uint16_t h = 0;
  int err = dos.open(self, 0, h);
  if (err == doserr::FILE_NOT_FOUND || err == doserr::PATH_NOT_FOUND) return;  // no program file, no records
  if (err != doserr::OK) {
    run.screen.write_format("ERROR: Can't find myself (%s)\n", self.c_str());
    throw ProgramExit{10};
  }
  if (find_record(dos, h, name.substr(1), file)) {
    file.handle = static_cast<int16_t>(h);
    seek_to(dos, h, file.data_offset);
    if (file.scrambled == rec::SCRAMBLED) choose_key(run, h, name.substr(1), file);
    return;
  }
  // On a miss the handle is closed here; on a hit it stays open until linked_close.
  dos.close(h);
  file.handle = -1;
}

void open_plain(Run& run, const std::string& name, LinkedFile& file) {
  Dos& dos = run.machine.dos;
  uint16_t h = 0;
  if (dos.open(name, 0, h) != doserr::OK) return;
  file.handle = static_cast<int16_t>(h);
  uint32_t length = 0;
  dos.length(h, length);
  file.length = length;
}

}  // namespace

// The reset forgets a handle that is still open without closing it, so linked_close has to come
// before reusing the object.
void linked_open(Run& run, const std::string& name, LinkedFile& file) {
  file = LinkedFile{};
  if (!name.empty() && name[0] == ':') {
    open_record(run, name, file);
  } else {
    open_plain(run, name, file);
  }
}

// The pointer is never null, even when nothing could be opened; test the handle instead.
// Destroying the object does not close it.
std::unique_ptr<LinkedFile> linked_open(Run& run, const std::string& name) {
  auto file = std::make_unique<LinkedFile>();
  linked_open(run, name, *file);
  return file;
}

int16_t linked_read(Run& run, LinkedFile& file, void* buffer, uint16_t count) {
  if (file.handle < 0) return -1;
  if (count > 0x7FFF) count = 0x7FFF;  // the count must fit the signed result
  uint16_t got = 0;
  if (run.machine.dos.read(static_cast<uint16_t>(file.handle), buffer, count, got) != doserr::OK) return -1;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  if (file.scrambled == rec::SCRAMBLED) {
    // Only the bytes received are unscrambled, keyed by their position in the record: two reads of
    // 100 bytes use positions 0-99 and 100-199.
    scramble::apply(file.key, bytes, got, file.read_pos);
  }
  file.read_pos += got;
  return static_cast<int16_t>(got);
}

void linked_close(Run& run, LinkedFile* file) {
  if (file == nullptr || file->handle < 0) return;
  run.machine.dos.close(static_cast<uint16_t>(file->handle));
  // Makes a second close do nothing.
  file->handle = -1;
}

}  // namespace dosinst
