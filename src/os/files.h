#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "mtproto/bytes.h"

// Files that must survive a crash once they are reported: whole writes, syncs to disk, atomic
// renames and the directory entries they make. Failures throw mtproto::Error with the system's
// reason, without context.
namespace os {

struct FileStatus {
  bool regular = false;  // a regular file, as opposed to a directory, link, device or pipe
  std::uint64_t size = 0;
};

// What is at `path` itself, a final symbolic link not followed; nothing when the lookup fails
// (most often because nothing is there).
std::optional<FileStatus> status_without_following(const std::filesystem::path& path);

// Removes the file at `path`. A missing file is fine; any other failure throws.
void remove_file_if_present(const std::filesystem::path& path);

// Writes all of `bytes` at the file's position.
void write_file(int fd, mtproto::ByteView bytes);

// Flushes the file's data and metadata to the disk.
void sync_file(int fd);

// Moves `from` to `to` in one step, replacing a file of that name.
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes the directory `path` to the disk, so that entries just made or renamed in it survive
// a crash. A symbolic link there is refused.
void sync_directory(const std::filesystem::path& path);

}  // namespace os
