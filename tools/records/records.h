// The linked records of a program file: reading the chain, appending a
// record, reading one back. The layout and the scrambling are those the
// system's reader uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "startup/scramble_key.h"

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

// Appends a record (scrambled with `pair` or plain) and links it to the
// last record of the chain. False with `error` on a duplicate name or a bad
// image.
bool append_record(std::string& image, const std::string& name, const std::string& data, bool scramble,
                   std::string& error, scramble::KeyPair pair = scramble::own_pair());

// The record named `name` (letter case ignored), or null.
const RecordInfo* find_record(const std::vector<RecordInfo>& records, const std::string& name);

// The data of a record as stored, and unscrambled with `pair` (a plain
// record comes back as stored).
std::string record_stored(const std::string& image, const RecordInfo& r);
std::string record_data(const std::string& image, const RecordInfo& r, scramble::KeyPair pair = scramble::own_pair());

// The program file without the record `name`, the records behind it moved
// up (their data as stored: the key depends on the offset in the data only).
bool remove_record(std::string& image, const std::string& name, std::string& error);

// The record `name` with new data, in its place in the chain and
// scrambled with `pair` when it was scrambled.
bool replace_record(std::string& image, const std::string& name, const std::string& data, scramble::KeyPair pair,
                    std::string& error);

// Whether data is an archive of this system's format (a member header
// with a valid checksum and a "zjqN!" method at its start).
bool is_archive(const std::string& data);

}  // namespace dosinst::tools
