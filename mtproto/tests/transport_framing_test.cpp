#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/transport/framing.h"

namespace mtproto::transport {
namespace {

Bytes payload_of(const Frame& frame) {
  const PacketBytes& payload = std::get<Packet>(frame).payload;
  return Bytes(payload.begin(), payload.end());
}

Bytes counting_bytes(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

TEST(Framing, HeadersOfEachFraming) {
  struct Case {
    Framing framing;
    std::size_t payload_size;
    Bytes header;
  };
  const Case cases[] = {
      {Framing::Abridged, 8, {0x02}},
      {Framing::Abridged, 0x7e * 4, {0x7e}},
      {Framing::Abridged, 0x7f * 4, {0x7f, 0x7f, 0x00, 0x00}},
      {Framing::Abridged, 0x12345 * 4, {0x7f, 0x45, 0x23, 0x01}},
      {Framing::Intermediate, 8, {0x08, 0x00, 0x00, 0x00}},
      {Framing::Intermediate, 0x10203, {0x03, 0x02, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    const Bytes payload = counting_bytes(c.payload_size);
    const Bytes frame = encode_frame(c.framing, payload);
    ASSERT_EQ(frame.size(), c.header.size() + payload.size());
    EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), frame.begin()))
        << "payload size " << c.payload_size;
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + c.header.size()));
  }
}

TEST(Framing, PaddedLengthCountsThePadding) {
  const Bytes payload = counting_bytes(8);
  const Bytes padding = {9, 9, 9};
  const Bytes frame = encode_frame(Framing::PaddedIntermediate, payload, padding);
  EXPECT_EQ(frame, (Bytes{11, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}));
  EXPECT_THROW(encode_frame(Framing::PaddedIntermediate, payload, Bytes(16)), Error);
}

TEST(Framing, AbridgedRefusesUnalignedPayload) {
  EXPECT_THROW(encode_frame(Framing::Abridged, counting_bytes(6)), Error);
}

// Every framing must give back the same packets whatever the chunking of the stream.
TEST(FrameReader, ReassemblesAcrossEveryChunkSize) {
  for (const Framing framing :
       {Framing::Abridged, Framing::Intermediate, Framing::PaddedIntermediate}) {
    const Bytes first = counting_bytes(16);
    const Bytes second = counting_bytes(0x80 * 4);  // long abridged header
    Bytes stream = encode_frame(framing, first, Bytes{7});
    const Bytes tail = encode_frame(framing, second);
    stream.insert(stream.end(), tail.begin(), tail.end());

    for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
      FrameReader reader(framing);
      std::vector<Bytes> packets;
      for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t size = std::min(chunk, stream.size() - at);
        reader.feed(ByteView(stream).subspan(at, size));
        while (auto frame = reader.next()) packets.push_back(payload_of(*frame));
      }
      ASSERT_EQ(packets.size(), 2u) << "chunk " << chunk;
      Bytes expected_first = first;
      if (framing == Framing::PaddedIntermediate) expected_first.push_back(7);
      EXPECT_EQ(packets[0], expected_first);
      EXPECT_EQ(packets[1], second);
    }
  }
}

// Frames longer than one read are received into their own buffer: the packets and
// their order must not depend on how the reads fall.
TEST(FrameReader, ReadsLargeFramesInPlace) {
  const std::vector<Bytes> packets = {counting_bytes(40), counting_bytes(300'000),
                                      counting_bytes(8), counting_bytes(70'000),
                                      counting_bytes(200'000)};
  for (const Framing framing : {Framing::Abridged, Framing::PaddedIntermediate}) {
    Bytes stream;
    for (const Bytes& packet : packets) {
      const Bytes frame = encode_frame(framing, packet);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (const std::size_t read_size :
         {std::size_t{1000}, std::size_t{65'537}, std::size_t{250'000}, stream.size()}) {
      FrameReader reader(framing);
      std::vector<Bytes> received;
      for (std::size_t at = 0; at < stream.size();) {
        while (auto frame = reader.next()) received.push_back(payload_of(*frame));
        const auto area = reader.read_area();
        ASSERT_FALSE(area.empty());
        const std::size_t size = std::min({area.size(), read_size, stream.size() - at});
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), size, area.begin());
        reader.commit(size);
        at += size;
      }
      while (auto frame = reader.next()) received.push_back(payload_of(*frame));
      EXPECT_EQ(received, packets) << "reads of " << read_size;
    }
  }
}

TEST(FrameReader, NegativeFourByteFrameIsATransportError) {
  for (const Framing framing : {Framing::Abridged, Framing::Intermediate}) {
    const Bytes code = {0x6c, 0xfe, 0xff, 0xff};  // -404
    FrameReader reader(framing);
    reader.feed(encode_frame(framing, code));
    const auto frame = reader.next();
    ASSERT_TRUE(frame.has_value());
    ASSERT_TRUE(std::holds_alternative<TransportError>(*frame));
    EXPECT_EQ(std::get<TransportError>(*frame).code, -404);
  }
}

TEST(FrameReader, PaddedStatusCodeIsATransportError) {
  const Bytes code = {0x6c, 0xfe, 0xff, 0xff};  // -404
  for (std::size_t padding : {0u, 1u, 15u}) {
    FrameReader reader(Framing::PaddedIntermediate);
    reader.feed(encode_frame(Framing::PaddedIntermediate, code, Bytes(padding, 0xaa)));
    const auto frame = reader.next();
    ASSERT_TRUE(frame.has_value());
    ASSERT_TRUE(std::holds_alternative<TransportError>(*frame)) << padding;
    EXPECT_EQ(std::get<TransportError>(*frame).code, -404);
  }
}

TEST(FrameReader, OversizedLengthFailsBeforeTheBodyArrives) {
  FrameReader reader(Framing::Intermediate, 1024);
  reader.feed(Bytes{0x01, 0x04, 0x00, 0x00});  // 1025 bytes announced, none sent
  EXPECT_THROW(reader.next(), Error);

  FrameReader abridged(Framing::Abridged, 1024);
  abridged.feed(Bytes{0x7f, 0xff, 0xff, 0xff});
  EXPECT_THROW(abridged.next(), Error);
}

TEST(FrameReader, TooShortFrameIsRefused) {
  FrameReader reader(Framing::Intermediate);
  reader.feed(Bytes{0x02, 0x00, 0x00, 0x00, 0xaa, 0xbb});
  EXPECT_THROW(reader.next(), Error);
}

TEST(FrameReader, WaitsForIncompleteHeaderAndBody) {
  FrameReader reader(Framing::Intermediate);
  reader.feed(Bytes{0x08, 0x00});
  EXPECT_FALSE(reader.next().has_value());
  reader.feed(Bytes{0x00, 0x00, 1, 2, 3, 4});
  EXPECT_FALSE(reader.next().has_value());
  reader.feed(Bytes{5, 6, 7, 8});
  const auto frame = reader.next();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(payload_of(*frame), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Framing, ProtocolTags) {
  EXPECT_EQ(protocol_tag(Framing::Abridged), (std::array<std::uint8_t, 4>{0xef, 0xef, 0xef, 0xef}));
  EXPECT_EQ(protocol_tag(Framing::PaddedIntermediate),
            (std::array<std::uint8_t, 4>{0xdd, 0xdd, 0xdd, 0xdd}));
}

}  // namespace
}  // namespace mtproto::transport
