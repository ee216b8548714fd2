/*
 * Reads and edits the chain of records behind the MZ program image of an installer, all within one
 * string in memory. read_records walks the chain, and the edits start from its result. Adding puts
 * a record at the end of the image and links the last one to it; removing and replacing build the
 * image anew from the stored bytes of the records. Data are scrambled or unscrambled only at the
 * outer functions, while the inner ones move stored bytes as they are.
 */
#include "records.h"

#include <algorithm>
#include <cstring>

#include "startup/linked_record_format.h"

namespace dosinst::tools {

namespace lr = linked_record;

namespace {

// Each byte goes through uint8_t first, because a signed char such as 0x84 would spread its sign
// over the higher bits.
uint32_t le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Overwrites four bytes that must exist already; the string does not grow.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Only a to z are folded, whatever the locale; other bytes must match exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool first_record(const std::string& image, uint32_t& offset, std::string& error) {
  // Six bytes reach to the end of the second field read below, at offset 4.
  if (image.size() < 6 || image[0] != 'M' || image[1] != 'Z') {
    error = "not an MZ program file";
    return false;
  }
  offset = lr::first_record_offset(le16(image, 2), le16(image, 4));
  return true;
}

// The offset is 64 bits wide so that adding the header size to one near 4 GB cannot wrap. A true
// result means that the whole header can be read.
bool is_record_at(const std::string& image, uint64_t offset) {
  return offset + lr::HEADER_SIZE <= image.size() &&
         image.compare(static_cast<size_t>(offset), lr::MAGIC.size(), lr::MAGIC) == 0;
}

}  // namespace

// A program without records gives true and an empty list. Callers pass an empty vector, since
// entries already in it would take part in the circle check.
bool read_records(const std::string& image, std::vector<RecordInfo>& out, std::string& error) {
  uint32_t offset = 0;
  if (!first_record(image, offset, error)) return false;
  // The reader stops at the first offset that holds no record; so does
  // this walk. A chain that loops is refused.
  while (offset != lr::LAST && is_record_at(image, offset)) {
    for (const RecordInfo& r : out) {
      if (r.offset == offset) {
        error = "the record chain runs in a circle";
        return false;
      }
    }
    RecordInfo r;
    r.offset = offset;
    r.length = le32(image, offset + lr::LENGTH_OFFSET);
    const char* name = image.data() + offset + lr::NAME_OFFSET;
    // A name that fills its field has no zero behind it, so the length is bounded by the field.
    r.name.assign(name, strnlen(name, lr::NAME_SIZE));
    r.scrambled = static_cast<uint8_t>(image[offset + lr::FLAG_OFFSET]) == lr::SCRAMBLED;
    // Added in 64 bits: a damaged length of 0xFFFFFFFF would wrap in 32 and pass.
    if (uint64_t{offset} + lr::HEADER_SIZE + r.length > image.size()) {
      error = "record " + r.name + " runs past the end of the file";
      return false;
    }
    out.push_back(r);
    offset = le32(image, offset + lr::NEXT_OFFSET);
  }
  return true;
}

// Changes name in place: ":SETUP" becomes "SETUP". Just one colon is dropped, before the length is
// measured.
bool valid_record_name(std::string& name, std::string& error) {
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  if (name.empty() || name.size() > lr::NAME_SIZE) {
    error = "record names have 1 to 12 characters: \"" + name + "\"";
    return false;
  }
  // Reading stops at the first zero, so such a name would come back shortened.
  if (name.find('\0') != std::string::npos) {
    error = "record names cannot hold a zero byte";
    return false;
  }
  return true;
}

namespace {

// Appends a record whose data is given as it is to be stored.
bool append_stored(std::string& image, const std::string& name_in, const std::string& body, bool scrambled,
                   std::string& error) {
  std::string name = name_in;
  if (!valid_record_name(name, error)) return false;
  std::vector<RecordInfo> records;
  if (!read_records(image, records, error)) return false;
  // find_record returns the first match, so a second record of the same name could not be reached
  // by it.
  for (const RecordInfo& r : records) {
    if (same_name(r.name, name)) {
      error = "a record named " + r.name + " exists already";
      return false;
    }
  }
  uint32_t first = 0;
  // Cannot fail here, as read_records has passed the same check.
  first_record(image, first, error);
  if (records.empty()) {
    // The first record must stand where the MZ header says the program
    // ends; anything else there would hide it.
    if (image.size() > first) {
      error = "data behind the program image that is not a record chain";
      return false;
    }
    // An image shorter than its MZ header states is filled with zeros up to the place where the
    // first record is looked for.
    image.resize(first, '\0');
  }
  // Offsets have 32 bits and LAST marks the end of the chain, so no record may begin there.
  if (image.size() + uint64_t{lr::HEADER_SIZE} + body.size() >= lr::LAST) {
    error = "the program file would exceed 4 GB";
    return false;
  }
  const uint32_t at = static_cast<uint32_t>(image.size());
  std::string header(lr::HEADER_SIZE, '\0');
  header.replace(0, lr::MAGIC.size(), lr::MAGIC);
  put32(header, lr::NEXT_OFFSET, lr::LAST);
  put32(header, lr::LENGTH_OFFSET, static_cast<uint32_t>(body.size()));
  // Replaces as many bytes as the name has, which keeps the header size and leaves the rest of the
  // field zero.
  header.replace(lr::NAME_OFFSET, name.size(), name);
  header[lr::FLAG_OFFSET] = scrambled ? static_cast<char>(lr::SCRAMBLED) : '\0';
  // The last record in chain order gets the link, wherever it stands in the file. A first record
  // needs none, since the MZ header leads to it.
  if (!records.empty()) put32(image, records.back().offset + lr::NEXT_OFFSET, at);
  image += header;
  image += body;
  return true;
}

}  // namespace

bool append_record(std::string& image, const std::string& name, const std::string& data, bool scrambled,
                   std::string& error, scramble::KeyPair pair) {
  std::string body = data;
  if (scrambled) scramble::apply(pair, body);
  return append_stored(image, name, body, scrambled, error);
}

// The pointer goes into the caller's vector and holds only while that is unchanged; nullptr means
// no match.
const RecordInfo* find_record(const std::vector<RecordInfo>& records, const std::string& name) {
  for (const RecordInfo& r : records)
    if (same_name(r.name, name)) return &r;
  return nullptr;
}

// r must come from read_records on this same image, which has checked that the data lie inside it.
std::string record_stored(const std::string& image, const RecordInfo& r) {
  return image.substr(r.offset + lr::HEADER_SIZE, r.length);
}

// A wrong pair is not noticed here and gives wrong bytes. Records that are not scrambled ignore
// the pair.
std::string record_data(const std::string& image, const RecordInfo& r, scramble::KeyPair pair) {
  std::string data = record_stored(image, r);
  if (r.scrambled) scramble::apply(pair, data);
  return data;
}

namespace {

// One record to be written again: its data as it is to be stored.
struct Rewritten {
  std::string name, stored;
  bool scrambled = false;
};

// The program image (everything before the first record) with `records`
// linked behind it in order.
bool rebuild(std::string& image, const std::vector<Rewritten>& records, std::string& error) {
  // Records are packed one behind the other, so their offsets may change and bytes between them
  // are dropped. The result is built in out and moved over at the end, which leaves image as it
  // was on failure.
  uint32_t first = 0;
  if (!first_record(image, first, error)) return false;
  std::string out = image.substr(0, std::min<size_t>(first, image.size()));
  out.resize(first, '\0');
  for (const Rewritten& r : records)
    if (!append_stored(out, r.name, r.stored, r.scrambled, error)) return false;
  image = std::move(out);
  return true;
}

// A null new_stored removes the record; otherwise its data are replaced, while name, flag and
// place in the chain stay.
bool rewrite_records(std::string& image, const std::string& name, const std::string* new_stored, std::string& error) {
  std::vector<RecordInfo> records;
  if (!read_records(image, records, error)) return false;
  const RecordInfo* target = find_record(records, name);
  if (target == nullptr) {
    error = "no record named " + name;
    return false;
  }
  std::vector<Rewritten> kept;
  for (const RecordInfo& r : records) {
    // target points into records, so comparing addresses finds the record itself.
    if (&r == target && new_stored == nullptr) continue;
    kept.push_back(Rewritten{r.name, &r == target ? *new_stored : record_stored(image, r), r.scrambled});
  }
  return rebuild(image, kept, error);
}

}  // namespace

bool remove_record(std::string& image, const std::string& name, std::string& error) {
  return rewrite_records(image, name, nullptr, error);
}

bool replace_record(std::string& image, const std::string& name, const std::string& data, scramble::KeyPair pair,
                    std::string& error) {
  std::vector<RecordInfo> records;
  if (!read_records(image, records, error)) return false;
  const RecordInfo* target = find_record(records, name);
  std::string stored = data;
  // The record's own flag decides about scrambling. A missing record is passed over here and
  // reported by rewrite_records.
  if (target != nullptr && target->scrambled) scramble::apply(pair, stored);
  return rewrite_records(image, name, &stored, error);
}

bool is_archive(const std::string& data) {
  // Header size, checksum, then the method "zjqN!" (N = 0, 4 or 5).
  if (data.size() < 2) return false;
  const size_t size = static_cast<uint8_t>(data[0]);
  // 25 is the size byte of a level 1 header with an empty name: 22 bytes before the name and 5
  // behind it, less the 2 not counted. It also puts the method bytes below within range.
  if (size < 25 || data.size() < 2 + size) return false;
  if (data.compare(2, 3, "zjq") != 0 || data[6] != '!' || std::string("045").find(data[5]) == std::string::npos) return false;
  uint8_t sum = 0;
  for (size_t i = 2; i < 2 + size; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(data[i]));
  return sum == static_cast<uint8_t>(data[1]);
}

}  // namespace dosinst::tools
