#include "mtproto/transport/obfuscation.h"

#include <algorithm>
#include <cstring>

#include "mtproto/crypto/random.h"

namespace mtproto::transport {

namespace {

using Header = std::array<std::uint8_t, Obfuscation::kHeaderSize>;

// A header must not look like the start of another protocol the server also
// accepts on its port (plain framings, HTTP, TLS), nor of the full transport.
bool is_usable_header(const Header& header) {
  if (header[0] == 0xef) return false;
  static constexpr std::array<std::array<std::uint8_t, 4>, 7> kForbiddenStarts = {{
      {'H', 'E', 'A', 'D'},
      {'P', 'O', 'S', 'T'},
      {'G', 'E', 'T', ' '},
      {'O', 'P', 'T', 'I'},
      {0xdd, 0xdd, 0xdd, 0xdd},
      {0xee, 0xee, 0xee, 0xee},
      {0x16, 0x03, 0x01, 0x02},
  }};
  for (const auto& start : kForbiddenStarts) {
    if (std::equal(start.begin(), start.end(), header.begin())) return false;
  }
  return !(header[4] == 0 && header[5] == 0 && header[6] == 0 && header[7] == 0);
}

crypto::AesCtr cipher_from(std::span<const std::uint8_t, 48> key_and_iv) {
  return crypto::AesCtr(key_and_iv.subspan<0, 32>(), key_and_iv.subspan<32, 16>());
}

}  // namespace

Obfuscation Obfuscation::start_client(Framing framing, std::int16_t dc_id, Header& header,
                                      const RandomFill& fill_random) {
  const RandomFill& fill =
      fill_random ? fill_random
                  : RandomFill([](std::span<std::uint8_t> out) { crypto::random_bytes(out); });
  do {
    fill(header);
  } while (!is_usable_header(header));

  const auto tag = protocol_tag(framing);
  std::copy(tag.begin(), tag.end(), header.begin() + 56);
  const auto dc = static_cast<std::uint16_t>(dc_id);
  header[60] = static_cast<std::uint8_t>(dc);
  header[61] = static_cast<std::uint8_t>(dc >> 8);

  // The server reads its keys from the same 48 bytes in reverse order.
  std::array<std::uint8_t, 48> forward;
  std::copy(header.begin() + 8, header.begin() + 56, forward.begin());
  std::array<std::uint8_t, 48> reversed;
  std::reverse_copy(forward.begin(), forward.end(), reversed.begin());

  Obfuscation obfuscation(cipher_from(forward), cipher_from(reversed));

  // The header goes out encrypted by the outgoing stream, but only its last
  // eight bytes (tag and DC) are sent encrypted; the rest stays as drawn so
  // the server can derive the same keys.
  Header encrypted = header;
  obfuscation.encrypt(encrypted);
  std::copy(encrypted.begin() + 56, encrypted.end(), header.begin() + 56);
  return obfuscation;
}

}  // namespace mtproto::transport
