// FAT disk images for tests, made as a user makes them: mkfs.fat formats,
// mmd and mcopy fill, mattrib sets attributes, mlabel names (the setup step
// installs dosfstools and mtools). A hard-disk image is a volume behind a
// master boot record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::test {

struct ImageFile {
  std::string path;     // inside the image, "/" between parts ("SUB/README.TXT"); a trailing "/" makes a folder
  std::string data;
  std::string attrib;   // mattrib flags such as "+r +h", "" for none
  long mtime = 0;       // host modification time (seconds since 1970) kept by mcopy -m; 0: now
};

// Formats `host_path` as a FAT volume of `kb` kilobytes (mkfs.fat options
// in `format`, such as "-F 16"), labelled `label` ("" for none), and puts
// the files in. Throws with the tools' output when a step fails.
void make_fat_image(const std::string& host_path, uint32_t kb, const std::string& label,
                    const std::vector<ImageFile>& files, const std::string& format = "");

// A hard-disk image: a master boot record whose first entry (type `type`)
// holds `volume` from sector `start`.
std::string with_mbr(const std::string& volume, uint32_t start = 63, uint8_t type = 0x06);

std::string read_bytes(const std::string& host_path);
void write_bytes(const std::string& host_path, const std::string& bytes);

}  // namespace dosinst::test
