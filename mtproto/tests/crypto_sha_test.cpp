#include <gtest/gtest.h>

#include <string>

#include "crypto_test_support.h"
#include "mtproto/crypto/sha.h"

namespace mtproto::crypto {
namespace {

using testing::to_hex;

ByteView view(const std::string& text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct ShaVector {
  std::string message;
  const char* sha1;
  const char* sha256;
};

// FIPS 180 examples (and the empty message).
const ShaVector kVectors[] = {
    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
     "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D",
     "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
     "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
};

TEST(Sha, OneShotMatchesPublishedVectors) {
  for (const ShaVector& v : kVectors) {
    EXPECT_EQ(to_hex(sha1(view(v.message))), v.sha1) << v.message.size();
    EXPECT_EQ(to_hex(sha256(view(v.message))), v.sha256) << v.message.size();
  }
}

TEST(Sha, PartsAndIncrementalHashTheConcatenation) {
  // The message split at uneven points must hash like the whole.
  const std::string& message = kVectors[2].message;
  const ByteView whole = view(message);
  EXPECT_EQ(to_hex(sha1({whole.first(3), whole.subspan(3, 20), whole.subspan(23)})),
            kVectors[2].sha1);
  EXPECT_EQ(to_hex(sha256({whole.first(0), whole.first(55), whole.subspan(55)})),
            kVectors[2].sha256);

  Sha256 sha256_stream;
  Sha1 sha1_stream;
  for (std::size_t i = 0; i < whole.size(); i += 7) {
    const ByteView piece = whole.subspan(i, std::min<std::size_t>(7, whole.size() - i));
    sha256_stream.update(piece);
    sha1_stream.update(piece);
  }
  EXPECT_EQ(to_hex(sha256_stream.finish()), kVectors[2].sha256);
  EXPECT_EQ(to_hex(sha1_stream.finish()), kVectors[2].sha1);
}

}  // namespace
}  // namespace mtproto::crypto
