// Archive input and member output over handles of the emulated DOS. Each
// object owns its handle and closes it when it goes, also when a fatal
// error unwinds the command.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/archive_stream.h"

namespace dosinst {

class Dos;

class DosInput : public ArchiveInput {
 public:
  DosInput(Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  ~DosInput() override;
  DosInput(const DosInput&) = delete;
  DosInput& operator=(const DosInput&) = delete;
  // Positions the file at an absolute offset (dropping what was buffered).
  bool seek_to(uint32_t offset);

 protected:
  size_t read_file(uint8_t* dst, size_t capacity) override;
  bool seek_file_forward(uint32_t count) override;

 private:
  Dos& dos_;
  uint16_t handle_;
};

class DosOutput : public ArchiveOutput {
 public:
  // `between_writes`, when given, is called before every write; it may end
  // the run by throwing (a signal), and the handle is closed as it unwinds.
  DosOutput(Dos& dos, uint16_t handle, std::function<void()> between_writes = {})
      : dos_(dos), handle_(handle), between_writes_(std::move(between_writes)) {}
  ~DosOutput() override;
  DosOutput(const DosOutput&) = delete;
  DosOutput& operator=(const DosOutput&) = delete;
  size_t write(const uint8_t* data, size_t count) override;
  // Closes the file; false when the close could not put the data on disk.
  bool close();

 private:
  Dos& dos_;
  uint16_t handle_;
  std::function<void()> between_writes_;
  bool open_ = true;
};

}  // namespace dosinst
