#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "mtproto/bytes.h"
#include "os/unique_fd.h"

namespace auth {

// Where the QR codes of a login go: always the terminal (standard error), and with `--qr-file`
// also an SVG file that holds the latest code. The file lives exactly as long as this value:
// dropping it removes the file, and only if it is still the file this login created.
class QrOutput {
 public:
  // Without a path: the terminal only. With a path: the file is created new, private (0600)
  // and never through a symbolic link, so an existing file is refused and left as it was.
  // Throws mtproto::Error. `terminal_fd` is where the terminal drawing goes.
  static QrOutput create(std::optional<std::filesystem::path> svg_path,
                         int terminal_fd = STDERR_FILENO);

  QrOutput(QrOutput&& other) noexcept = default;
  QrOutput& operator=(QrOutput&& other) noexcept;
  QrOutput(const QrOutput&) = delete;
  QrOutput& operator=(const QrOutput&) = delete;
  ~QrOutput();

  // Draws the code of `token` below the earlier ones and, with a file, replaces the file's
  // whole content with its SVG. Throws mtproto::Error: "Cannot generate Telegram QR code" with
  // the encoder's cause, or the operating system's error of the file.
  void render(mtproto::ByteView token) const;

  // Removes the file now, as dropping does; afterwards codes go to the terminal only.
  void remove_file();

  const std::optional<std::filesystem::path>& svg_path() const { return svg_path_; }

 private:
  QrOutput(std::optional<std::filesystem::path> svg_path, os::UniqueFd svg_file, int terminal_fd);

  std::optional<std::filesystem::path> svg_path_;
  os::UniqueFd svg_file_;
  int terminal_fd_;
};

}  // namespace auth
