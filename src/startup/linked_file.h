// Reading a linked record of the program file (a name beginning with ":")
// or a plain file through the same handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "startup/scramble_key.h"

namespace dosinst {

struct Run;

struct LinkedFile {
  int16_t handle = -1;       // DOS handle; -1 when nothing is open
  uint32_t data_offset = 0;  // file offset of the first data byte; 0 for a plain file
  uint32_t length = 0;       // data length (record) or file length (plain file)
  uint32_t read_pos = 0;     // data bytes read so far; the scrambling key depends on it
  uint8_t scrambled = 0;
  scramble::KeyPair key = scramble::own_pair();  // the pair a scrambled record is read with
  // A scrambled :SELF.SCR that reads as script under no pair: the closest
  // pairs ("0x6D,0x35 (score N), ..."); empty otherwise.
  std::string key_candidates;
};

// Opens `name` into `file`. For ":NAME" the program file is searched for
// the record; a scrambled record gets the pair it reads as text with
// (--scramble-key, our own, or the one recovered from its data; a record
// that reads as text under none, such as an archive, gets the script's);
// when the program file exists but cannot be opened this writes
// "ERROR: Can't find myself (%s)" and ends the run with exit code 10.
void linked_open(Run& run, const std::string& name, LinkedFile& file);
// The same with a handle object of its own.
std::unique_ptr<LinkedFile> linked_open(Run& run, const std::string& name);

inline bool linked_is_open(const LinkedFile& file) { return file.handle > 0; }
inline uint32_t linked_length(const LinkedFile& file) { return file.length; }
inline uint32_t linked_data_offset(const LinkedFile& file) { return file.data_offset; }

// Reads up to `count` bytes (as DOS returns them, -1 on error), undoing the
// scrambling of a scrambled record.
int16_t linked_read(Run& run, LinkedFile& file, void* buffer, uint16_t count);

// Closes the DOS handle; the object stays usable (a missing one is ignored).
void linked_close(Run& run, LinkedFile* file);

}  // namespace dosinst
