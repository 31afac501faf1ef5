#pragma once

#include <filesystem>

#include "os/unique_fd.h"

namespace service {

// The partial file of a download that has not completed, with its open descriptor. Dropping
// the guard closes the file and removes its path (a plain unlink, errors ignored); a
// completed download releases it once the file has been moved to its final name.
class PartialFile {
 public:
  // Owns nothing.
  PartialFile() = default;
  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&& other) noexcept;
  ~PartialFile();

  // Creates `path` new and private (mode 0600) and arms the guard on it. When the create
  // fails, because something is there already, nothing is armed: that file is not this
  // download's to remove. Blocks. Throws mtproto::Error.
  static PartialFile create(std::filesystem::path path);

  // Hands the descriptor over (to be written, synced and closed); the guard stays armed on the
  // path.
  os::UniqueFd take_file() { return std::move(file_); }
  // Keeps the file: nothing is removed when the guard is dropped.
  void release() { armed_ = false; }

 private:
  void remove();

  std::filesystem::path path_;
  os::UniqueFd file_;
  bool armed_ = false;
};

}  // namespace service
