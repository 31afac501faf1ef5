#include "text/base64url.h"

#include <gtest/gtest.h>

#include <string>

#include "mtproto/error.h"

namespace text::base64url {
namespace {

TEST(Base64Url, EncodesWithoutPadding) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "-_8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64Url, EveryByteRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t length = 0; length <= bytes.size(); length += 85) {
    const std::string part = bytes.substr(0, length);
    EXPECT_EQ(decode(encode(part)), part);
  }
}

TEST(Base64Url, RefusesAnythingButTheOneCanonicalText) {
  const struct {
    std::string text;
    std::string cause;
  } cases[] = {
      {"ab+c", "invalid character at offset 2"},  // standard alphabet
      {"ab/c", "invalid character at offset 2"},
      {"Zg==", "invalid character at offset 2"},  // padding
      {"Zm 9v", "invalid character at offset 2"},
      {"Zm9v\n", "invalid character at offset 4"},
      {"Zm9vY", "invalid length 5"},
      {"Zh", "invalid last character at offset 1"},  // low bits set
      {"Zm9", "invalid last character at offset 2"},
  };
  for (const auto& c : cases) {
    try {
      decode(c.text);
      ADD_FAILURE() << "decoded: " << c.text;
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), c.cause) << c.text;
    }
  }
}

}  // namespace
}  // namespace text::base64url
