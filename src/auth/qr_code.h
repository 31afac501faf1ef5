#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mtproto/bytes.h"

// The QR code of a login token and its two drawings: half blocks for the terminal and an SVG
// image for screens that cannot show the terminal one.
namespace auth {

// Light modules around the code on every side, as the QR standard asks for.
inline constexpr int kQrQuietZone = 4;

// What the phone scans: "tg://login?token=" and the token in URL-safe base64 without padding.
std::string qr_login_url(mtproto::ByteView token);

// A square matrix of modules; true is dark. The quiet zone is not part of it.
class QrModules {
 public:
  QrModules(int size, std::vector<bool> dark);

  int size() const { return size_; }
  // Coordinates outside the matrix (the quiet zone) are light.
  bool dark(int x, int y) const;

 private:
  int size_;
  std::vector<bool> dark_;  // row by row
};

// `text` encoded at error-correction level M in the smallest version that holds it, with the
// encoding mode chosen from the text. Throws mtproto::Error when the text does not fit.
QrModules encode_qr(std::string_view text);

// One character per module and one line per two module rows, the quiet zone included: a space
// for light over light, "▀" dark over light, "▄" light over dark, "█" dark over dark. Lines
// are joined by line feeds, with none after the last.
std::string render_qr_half_blocks(const QrModules& modules);

// The whole block as written on standard error: black on white when that is a terminal.
std::string qr_terminal_block(const QrModules& modules, bool colour);

// The side of one module in the SVG image: the smallest whole number of pixels that makes the
// image, quiet zone included, at least 320 pixels wide; at least 1.
int qr_svg_module_pixels(int size);

// A square SVG image: white background, black modules, the quiet zone on every side.
std::string render_qr_svg(const QrModules& modules);

}  // namespace auth
