#include "text/base64url.h"

#include <array>
#include <cstdint>

#include "mtproto/error.h"

namespace text::base64url {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kValues = make_values();

}  // namespace

std::string encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = byte(i) << 16;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
  } else if (rest == 2) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
  }
  return text;
}

std::string decode(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kValues[static_cast<unsigned char>(text[i])] == kInvalid) {
      throw mtproto::Error("invalid character at offset " + std::to_string(i));
    }
  }
  if (text.size() % 4 == 1) {
    throw mtproto::Error("invalid length " + std::to_string(text.size()));
  }
  const auto value = [&](std::size_t at) {
    return static_cast<std::uint32_t>(kValues[static_cast<unsigned char>(text[at])]);
  };
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    const std::uint32_t group =
        value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
    bytes += static_cast<char>(group >> 16 & 0xFF);
    bytes += static_cast<char>(group >> 8 & 0xFF);
    bytes += static_cast<char>(group & 0xFF);
  }
  const std::size_t rest = text.size() - i;
  if (rest == 0) return bytes;
  // Two characters carry one byte and three carry two; the bits left over must be zero.
  std::uint32_t group = value(i) << 18 | value(i + 1) << 12;
  if (rest == 3) group |= value(i + 2) << 6;
  const std::uint32_t unused = rest == 2 ? (group & 0xFFFF) : (group & 0xFF);
  if (unused != 0) {
    throw mtproto::Error("invalid last character at offset " + std::to_string(text.size() - 1));
  }
  bytes += static_cast<char>(group >> 16 & 0xFF);
  if (rest == 3) bytes += static_cast<char>(group >> 8 & 0xFF);
  return bytes;
}

}  // namespace text::base64url
