#include "service/download/partial_file.h"

#include <unistd.h>

#include <utility>

#include "config/private_files.h"

namespace service {

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      armed_(std::exchange(other.armed_, false)) {}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    armed_ = std::exchange(other.armed_, false);
  }
  return *this;
}

PartialFile::~PartialFile() { remove(); }

PartialFile PartialFile::create(std::filesystem::path path) {
  PartialFile partial;
  partial.file_ = config::open_private_file(path, config::FileCreation::CreateNew);
  partial.path_ = std::move(path);
  partial.armed_ = true;
  return partial;
}

void PartialFile::remove() {
  file_.reset();
  if (armed_) ::unlink(path_.c_str());
  armed_ = false;
}

}  // namespace service
