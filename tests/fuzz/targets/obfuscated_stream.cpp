// The obfuscated codec, as a connection uses it on Telegram's bytes: the first byte picks the
// framing and the next 8 seed the connection's random header; the rest is the stream. The
// server's end (written apart, from the protocol description) must read the header's framing
// tag and data center; the stream decrypted in the pieces the connection reads must equal the
// stream decrypted at once; and bytes the server encrypts must come back as they were. What is
// decrypted goes on to the frame reader, which has a target of its own.
#include <algorithm>
#include <array>

#include "fuzz/targets.h"
#include "mtproto/bytes.h"
#include "mtproto/tests/support/obfuscated_server_side.h"
#include "mtproto/transport/framing.h"
#include "mtproto/transport/obfuscation.h"

namespace fuzz {
namespace {

using mtproto::Bytes;
using mtproto::transport::Framing;
using mtproto::transport::Obfuscation;
using Header = std::array<std::uint8_t, Obfuscation::kHeaderSize>;

// Headers drawn from `seed` instead of the system's generator, so that a run repeats; each
// draw differs, as the client draws again until a header is usable.
Obfuscation start(Framing framing, Input seed, Header& header) {
  std::uint8_t draw = 0;
  return Obfuscation::start_client(framing, -2, header, [seed, &draw](std::span<std::uint8_t> out) {
    ++draw;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<std::uint8_t>(seed[i % seed.size()] ^ (i * 131 + draw * 17));
    }
  });
}

}  // namespace

void obfuscated_stream(Input data) {
  if (data.size() < 9) return;
  const Framing framing = static_cast<Framing>(data[0] % 3);
  const Input seed = data.subspan(1, 8);
  const Input stream = data.subspan(9);

  Header header{};
  Obfuscation at_once = start(framing, seed, header);
  Header same_header{};
  Obfuscation in_pieces = start(framing, seed, same_header);
  fuzz_check(header == same_header, "the same random bytes give another header");
  mtproto::transport::testing_support::ServerSide server(header);
  const auto tag = mtproto::transport::protocol_tag(framing);
  fuzz_check(std::equal(tag.begin(), tag.end(), server.decrypted_header.begin() + 56),
             "the server reads another framing from the header");
  fuzz_check(server.decrypted_header[60] == 0xfe && server.decrypted_header[61] == 0xff,
             "the server reads another data center from the header");

  Bytes whole(stream.begin(), stream.end());
  at_once.decrypt(whole);
  Bytes pieces(stream.begin(), stream.end());
  Chunks chunks(stream);
  std::size_t position = 0;
  while (!chunks.done()) {
    const std::size_t size = chunks.next().size();
    in_pieces.decrypt(std::span(pieces).subspan(position, size));
    position += size;
  }
  fuzz_check(pieces == whole, "decrypting in pieces differs from decrypting at once");

  Bytes sent(stream.begin(), stream.end());
  server.outgoing.apply(sent);
  Header again{};
  Obfuscation client = start(framing, seed, again);
  client.decrypt(sent);
  fuzz_check(std::equal(sent.begin(), sent.end(), stream.begin()),
             "what the server encrypts does not come back");

  // And the other way: what the client encrypts, the server reads.
  Bytes out(stream.begin(), stream.end());
  client.encrypt(out);
  server.incoming.apply(out);
  fuzz_check(std::equal(out.begin(), out.end(), stream.begin()),
             "what the client encrypts does not reach the server");
}

}  // namespace fuzz
