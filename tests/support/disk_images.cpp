/*
 * Builds disk images by running external tools through the shell, and assembles a partitioned
 * image in memory. The commands pass through one runner that throws on failure, so a half-made
 * image stops the caller. File contents reach the volume through a scratch file beside the image,
 * because mcopy copies from the host. For a hard disk, a volume's bytes are read back, wrapped and
 * written out again.
 */
#include "disk_images.h"

#include <sys/time.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dosinst::test {

namespace fs = std::filesystem;

namespace {

// Closes the quotes, adds an escaped quote and reopens them, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void run(const std::string& command) {
  // Standard error joins the pipe so that the exception below can carry the tool's own message.
  FILE* p = popen(("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " 2>&1").c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 1024> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
  if (pclose(p) != 0) throw std::runtime_error(command + " failed: " + output);
}

}  // namespace

void make_fat_image(const std::string& host_path, uint32_t kb, const std::string& label,
                    const std::vector<ImageFile>& files, const std::string& format) {
  // mkfs.fat -C creates the file itself and refuses one that already exists.
  fs::remove(host_path);
  run("mkfs.fat -C " + format + (label.empty() ? "" : " -n " + quote(label)) + " " + quote(host_path) + " " +
      std::to_string(kb));
  if (!label.empty()) run("mlabel -i " + quote(host_path) + " ::" + quote(label));
  const fs::path scratch = fs::path(host_path).string() + ".files";
  for (const ImageFile& f : files) {
    const std::string target = "::/" + f.path;
    if (!f.path.empty() && f.path.back() == '/') {
      // The trailing slash is dropped, so "SUB/" becomes "::/SUB". A parent folder needs its own
      // earlier entry in the list.
      run("mmd -i " + quote(host_path) + " " + quote(target.substr(0, target.size() - 1)));
      continue;
    }
    fs::create_directories(scratch);
    const fs::path source = scratch / "data";
    write_bytes(source.string(), f.data);
    // Set after the write, which changes the time, and before mcopy reads it.
    if (f.mtime != 0) {
      const struct timeval times[2] = {{f.mtime, 0}, {f.mtime, 0}};
      ::utimes(source.c_str(), times);
    }
    run("mcopy -m -o -i " + quote(host_path) + " " + quote(source.string()) + " " + quote(target));
    if (!f.attrib.empty()) run("mattrib -i " + quote(host_path) + " " + f.attrib + " " + quote(target));
  }
  fs::remove_all(scratch);
}

// `start` must be at least 1, since the boot record fills sector 0.
std::string with_mbr(const std::string& volume, uint32_t start, uint8_t type) {
  std::string image(static_cast<size_t>(start) * 512, '\0');
  // Rounds up to whole sectors: 1000 bytes take 2, and the resize below pads the image to match.
  const uint32_t sectors = static_cast<uint32_t>((volume.size() + 511) / 512);
  char* entry = image.data() + 446;
  entry[0] = static_cast<char>(0x80);
  entry[4] = static_cast<char>(type);
  for (int i = 0; i < 4; ++i) {
    // Both numbers are stored low byte first: start 63 gives 3F 00 00 00.
    entry[8 + i] = static_cast<char>(start >> (8 * i));
    entry[12 + i] = static_cast<char>(sectors >> (8 * i));
  }
  image[510] = static_cast<char>(0x55);
  image[511] = static_cast<char>(0xAA);
  image += volume;
  image.resize(static_cast<size_t>(start + sectors) * 512, '\0');
  return image;
}

std::string read_bytes(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string& host_path, const std::string& bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + host_path);
}

}  // namespace dosinst::test
