#include "platform/image_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host_fd.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

namespace fs = std::filesystem;

// The host time of a DOS date and time word (local time).
struct timespec host_time(uint16_t date, uint16_t time) {
  std::tm t{};
  t.tm_year = 80 + (date >> 9);
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_mday = date & 31;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 63;
  t.tm_sec = (time & 31) * 2;
  t.tm_isdst = -1;
  struct timespec ts {};
  ts.tv_sec = std::mktime(&t);
  return ts;
}

// DOS bits on the host entry open on `node`: read-only as permissions, the
// others stored beside; then its time.
void give_attributes(int node, const FatDirEntry& e) {
  struct stat st {};
  if (fstat(node, &st) == 0 && (e.attr & 0x01) && !e.is_dir()) hostfs::set_read_only(node, st, true);
  hostfs::store_bits(node, static_cast<uint8_t>(e.attr & 0x26));
  const struct timespec times[2] = {host_time(e.date, e.time), host_time(e.date, e.time)};
  futimens(node, times);
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool lay_out(const FatImage& image, const FatDirEntry* dir, int host_dir, std::string& error) {
  std::vector<std::pair<Fd, FatDirEntry>> folders;  // their times are set once they are filled
  for (const FatDirEntry& e : image.list(dir)) {
    if (e.name == "." || e.name == "..") continue;
    const std::optional<std::string> name = dosname::host_name_of(e.name);
    if (!name) continue;  // a name no host folder can hold is no name DOS accepts either
    if (e.is_dir()) {
      if (mkdirat(host_dir, name->c_str(), 0755) != 0) {
        error = "cannot make the folder " + *name + " (" + std::strerror(errno) + ")";
        return false;
      }
      Fd sub(openat(host_dir, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub.ok() || !lay_out(image, &e, sub.get(), error)) return false;
      folders.emplace_back(std::move(sub), e);
      continue;
    }
    std::string data(e.size, '\0');
    data.resize(image.read(e, 0, data.data(), e.size));
    Fd file(openat(host_dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.ok() || !write_all(file.get(), data)) {
      error = "cannot write the file " + *name + " (" + std::strerror(errno) + ")";
      return false;
    }
    give_attributes(file.get(), e);
  }
  for (auto& [fd, e] : folders) give_attributes(fd.get(), e);
  return true;
}

}  // namespace

std::unique_ptr<ImageFolder> ImageFolder::make(const FatImage& image, std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dosinst-disk-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = std::string("cannot make a folder for the disk's files (") + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<ImageFolder> folder(new ImageFolder(pattern));
  Fd root(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.ok() || !lay_out(image, nullptr, root.get(), error)) return nullptr;
  return folder;
}

ImageFolder::~ImageFolder() {
  // Read-only files and folders may be removed by their owner all the same.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace dosinst
