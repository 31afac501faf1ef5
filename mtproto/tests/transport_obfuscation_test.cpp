#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mtproto/tests/support/obfuscated_server_side.h"
#include "mtproto/transport/obfuscation.h"

namespace mtproto::transport {
namespace {

using Header = std::array<std::uint8_t, Obfuscation::kHeaderSize>;
using testing_support::ServerSide;

TEST(Obfuscation, ServerRecoversTagAndDcAndBothStreamsAgree) {
  Header header;
  Obfuscation client = Obfuscation::start_client(Framing::Intermediate, -2, header);
  ServerSide server(header);

  EXPECT_TRUE(std::all_of(server.decrypted_header.begin() + 56,
                          server.decrypted_header.begin() + 60,
                          [](std::uint8_t b) { return b == 0xee; }));
  EXPECT_EQ(server.decrypted_header[60], 0xfe);  // -2, little-endian
  EXPECT_EQ(server.decrypted_header[61], 0xff);

  std::vector<std::uint8_t> request = {1, 2, 3, 4, 5, 6, 7};
  const auto plain_request = request;
  client.encrypt(request);
  EXPECT_NE(request, plain_request);
  server.incoming.apply(request);
  EXPECT_EQ(request, plain_request);

  std::vector<std::uint8_t> answer = {9, 8, 7};
  const auto plain_answer = answer;
  server.outgoing.apply(answer);
  client.decrypt(answer);
  EXPECT_EQ(answer, plain_answer);
}

TEST(Obfuscation, RedrawsHeadersThatLookLikeAnotherProtocol) {
  const std::vector<std::array<std::uint8_t, 8>> bad_starts = {
      {0xef, 1, 1, 1, 1, 1, 1, 1},
      {'P', 'O', 'S', 'T', 1, 1, 1, 1},
      {0xee, 0xee, 0xee, 0xee, 1, 1, 1, 1},
      {0x16, 0x03, 0x01, 0x02, 1, 1, 1, 1},
      {5, 5, 5, 5, 0, 0, 0, 0},
  };
  for (const auto& bad : bad_starts) {
    int draws = 0;
    const Obfuscation::RandomFill fill = [&](std::span<std::uint8_t> out) {
      std::fill(out.begin(), out.end(), std::uint8_t{0x42});
      if (draws++ == 0) std::copy(bad.begin(), bad.end(), out.begin());
    };
    Header header;
    Obfuscation::start_client(Framing::Abridged, 2, header, fill);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(header[0], 0x42);
  }
}

}  // namespace
}  // namespace mtproto::transport
