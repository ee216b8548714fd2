// Reading a linked record of the program file (a name beginning with ":")
// or a plain file through the same handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dosinst {

struct Run;

struct LinkedFile {
  int16_t handle = -1;       // DOS handle; -1 when nothing is open
  uint32_t data_offset = 0;  // file offset of the first data byte; 0 for a plain file
  uint32_t length = 0;       // data length (record) or file length (plain file)
  uint32_t read_pos = 0;     // data bytes read so far; the scrambling key depends on it
  uint8_t scrambled = 0;
};

// Opens `name` into `file`. For ":NAME" the program file is searched for
// the record; when the program file exists but cannot be opened this writes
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
