#include "auth/qr_code.h"

#include <fmt/format.h>

#include <qrcodegen/qrcodegen.hpp>
#include <string>
#include <utility>

#include "mtproto/check.h"
#include "mtproto/error.h"
#include "text/base64url.h"

namespace auth {

namespace {

constexpr std::string_view kLoginUrlPrefix = "tg://login?token=";
constexpr int kSvgMinimumSide = 320;

}  // namespace

std::string qr_login_url(mtproto::ByteView token) {
  const std::string_view bytes(reinterpret_cast<const char*>(token.data()), token.size());
  return std::string(kLoginUrlPrefix) + text::base64url::encode(bytes);
}

QrModules::QrModules(int size, std::vector<bool> dark) : size_(size), dark_(std::move(dark)) {
  VINTORAK_CHECK(size_ >= 0 && dark_.size() == static_cast<std::size_t>(size_) * size_,
                 "QR module matrix of the wrong size");
}

bool QrModules::dark(int x, int y) const {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
  return dark_[static_cast<std::size_t>(y) * size_ + x];
}

QrModules encode_qr(std::string_view text) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  const std::string terminated(text);
  try {
    // No raising of the error-correction level: phones are tuned for level M codes, and a
    // denser code is harder to scan from a terminal.
    const QrCode code =
        QrCode::encodeSegments(QrSegment::makeSegments(terminated.c_str()), QrCode::Ecc::MEDIUM,
                               QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
    const int size = code.getSize();
    std::vector<bool> dark(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x)
        dark[static_cast<std::size_t>(y) * size + x] = code.getModule(x, y);
    }
    return QrModules(size, std::move(dark));
  } catch (const qrcodegen::data_too_long& error) {
    throw mtproto::Error(error.what());
  }
}

std::string render_qr_half_blocks(const QrModules& modules) {
  const int first = -kQrQuietZone;
  const int end = modules.size() + kQrQuietZone;
  std::string block;
  for (int y = first; y < end; y += 2) {
    if (y != first) block += '\n';
    for (int x = first; x < end; ++x) {
      const bool upper = modules.dark(x, y);
      const bool lower = modules.dark(x, y + 1);
      if (upper && lower) {
        block += "█";
      } else if (upper) {
        block += "▀";
      } else if (lower) {
        block += "▄";
      } else {
        block += ' ';
      }
    }
  }
  return block;
}

std::string qr_terminal_block(const QrModules& modules, bool colour) {
  const std::string block = render_qr_half_blocks(modules);
  if (!colour) return block + "\n";
  return "\x1b[30;47m" + block + "\x1b[0m\n";
}

int qr_svg_module_pixels(int size) {
  const int modules = size + 2 * kQrQuietZone;
  const int pixels = (kSvgMinimumSide + modules - 1) / modules;
  return pixels < 1 ? 1 : pixels;
}

std::string render_qr_svg(const QrModules& modules) {
  const int pixels = qr_svg_module_pixels(modules.size());
  const int side = (modules.size() + 2 * kQrQuietZone) * pixels;
  std::string path;
  for (int y = 0; y < modules.size(); ++y) {
    for (int x = 0; x < modules.size(); ++x) {
      if (!modules.dark(x, y)) continue;
      if (!path.empty()) path += ' ';
      path += fmt::format("M{},{}h{}v{}h-{}z", (x + kQrQuietZone) * pixels,
                          (y + kQrQuietZone) * pixels, pixels, pixels, pixels);
    }
  }
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"{0}\" height=\"{0}\" "
      "viewBox=\"0 0 {0} {0}\" shape-rendering=\"crispEdges\">\n"
      "<rect x=\"0\" y=\"0\" width=\"{0}\" height=\"{0}\" fill=\"#fff\"/>\n"
      "<path d=\"{1}\" fill=\"#000\"/>\n"
      "</svg>\n",
      side, path);
}

}  // namespace auth
