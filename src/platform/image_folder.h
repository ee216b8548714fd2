// A disk image laid out as a private read-only folder, so that an image
// drive is a drive folder like any other for the emulated DOS and for a
// host program that mounts the drive's folder: every directory and file of
// the image with its 8.3 name, its data, its DOS attributes (read-only as
// permission bits, hidden, system and archive kept as the emulated DOS
// keeps them) and its date and time. The folder goes when the object goes.
#pragma once

#include <memory>
#include <string>

#include "platform/fat_image.h"

namespace dosinst {

class ImageFolder {
 public:
  ~ImageFolder();
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  // Lays out `image` in a new folder below $TMPDIR (or /tmp); null with
  // `error` when the host refuses.
  static std::unique_ptr<ImageFolder> make(const FatImage& image, std::string& error);

  const std::string& path() const { return path_; }

 private:
  explicit ImageFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace dosinst
