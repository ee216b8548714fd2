// The linked records of a program file: reading the chain, appending a
// record, reading one back. The layout and the scrambling are those the
// system's reader uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::tools {

struct RecordInfo {
  std::string name;      // without the colon
  uint32_t offset = 0;   // of the record's "LINKIO"
  uint32_t length = 0;
  bool scrambled = false;
};

// The records of a program file image, in chain order. False (with
// `error`) when the image is not an MZ program or the chain is broken in a
// way the reader would not see past.
bool read_records(const std::string& image, std::vector<RecordInfo>& out, std::string& error);

// A record name the 12-character field holds: 1 to 12 characters, no
// zero byte; a leading colon is dropped first.
bool valid_record_name(std::string& name, std::string& error);

// Appends a record (scrambled or not) and links it to the last record of
// the chain. False with `error` on a duplicate name or a bad image.
bool append_record(std::string& image, const std::string& name, const std::string& data, bool scramble,
                   std::string& error);

// The data of a record, unscrambled.
std::string record_data(const std::string& image, const RecordInfo& r);

// Exclusive-or with the key of each byte's offset in the data (its own
// inverse).
void scramble(std::string& data, uint32_t first_offset = 0);

}  // namespace dosinst::tools
