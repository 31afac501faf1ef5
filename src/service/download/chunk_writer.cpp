#include "service/download/chunk_writer.h"

#include <fmt/format.h>

#include <utility>

#include "mtproto/check.h"
#include "mtproto/error.h"
#include "os/blocking.h"
#include "os/files.h"
#include "service/download/media_cache.h"

namespace service {

ChunkWriter::ChunkWriter(os::UniqueFd file, std::filesystem::path path)
    : file_(std::make_shared<os::UniqueFd>(std::move(file))), path_(std::move(path)) {}

void ChunkWriter::start(mtproto::SharedBytes chunk) {
  VINTORAK_CHECK(!written_, "a chunk write started while the one before was still unseen");
  written_.emplace();
  // The chunk still sits in the packet it arrived in, and goes to the file from there.
  os::post_blocking(
      [file = file_, path = path_, chunk = std::move(chunk), written = *written_]() mutable {
        std::exception_ptr failure;
        try {
          os::write_file(file->get(), chunk.view());
        } catch (const mtproto::Error& error) {
          failure = std::make_exception_ptr(
              error.with_context(fmt::format("Cannot write file {}", shown(path))));
        } catch (...) {
          failure = std::current_exception();
        }
        // The packet's memory goes back before the download hears of the write.
        chunk = {};
        file.reset();
        written.set(failure);
      });
}

asio::awaitable<void> ChunkWriter::wait() {
  if (!written_) co_return;
  const std::exception_ptr failure = co_await written_->wait();
  written_.reset();
  if (failure) std::rethrow_exception(failure);
}

os::UniqueFd ChunkWriter::take_file() {
  VINTORAK_CHECK(!written_, "the file taken while a chunk write was still unseen");
  return std::move(*file_);
}

}  // namespace service
