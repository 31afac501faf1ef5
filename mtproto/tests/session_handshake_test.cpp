#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "crypto_test_support.h"
#include "mtproto/crypto/handshake_keys.h"
#include "mtproto/error.h"
#include "mtproto/session/handshake.h"
#include "session_test_key_server.h"

namespace mtproto::session {
namespace {

using namespace std::chrono_literals;
using Clock = Handshake::Clock;
using testing::KeyServer;
using testing::KeyServerScript;
namespace mt = tl::mt;

const testing::TestRsaKey& rsa_key() {
  static const testing::TestRsaKey key;
  return key;
}

Bytes telegram_prime() { return crypto::testing::HexFixture("auth_key_sample.txt")["dh_prime"]; }

crypto::RsaKeyRing trusting_the_test_key() {
  crypto::RsaKeyRing ring = crypto::RsaKeyRing::telegram();
  ring.add(rsa_key().public_key());
  return ring;
}

const Clock::time_point kNow{1'699'999'000s};

// Runs the exchange to its end; throws what the client throws.
CreatedAuthKey run(Handshake& client, KeyServer& server) {
  Bytes packet = client.start(kNow);
  for (int step = 0; step < 20; ++step) {
    Handshake::Step next = client.on_packet(server.answer(packet), kNow);
    if (auto* created = std::get_if<CreatedAuthKey>(&next)) return std::move(*created);
    packet = std::get<Handshake::Send>(std::move(next)).packet;
  }
  throw std::runtime_error("the exchange did not end");
}

TEST(Handshake, CreatesTheSameKeyOnBothSides) {
  KeyServer server(rsa_key(), telegram_prime());
  Handshake client(trusting_the_test_key(), 10002);
  const CreatedAuthKey created = run(client, server);

  ASSERT_TRUE(server.auth_key.has_value());
  EXPECT_EQ(created.auth_key.id(), server.auth_key->id());
  EXPECT_TRUE(std::ranges::equal(created.auth_key.bytes(), server.auth_key->bytes()));
  EXPECT_EQ(server.seen_dc, 10002);
  EXPECT_EQ(server.retry_ids, std::vector<std::int64_t>{0});

  // The first salt is new_nonce XOR server_nonce over their first 8 bytes.
  std::int64_t salt = 0;
  for (int i = 7; i >= 0; --i) {
    salt = salt << 8 | (server.new_nonce[i] ^ server.server_nonce[i]);
  }
  EXPECT_EQ(created.server_salt, salt);
  // The server's clock runs 1000 s ahead of ours.
  EXPECT_EQ(created.clock_offset, 1000s);
  // Plain msg_ids: divisible by 4, increasing, the last one on the server's clock.
  ASSERT_EQ(server.client_msg_ids.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(server.client_msg_ids[i] % 4, 0);
  EXPECT_LT(server.client_msg_ids[0], server.client_msg_ids[1]);
  EXPECT_EQ(server.client_msg_ids[2] >> 32, 1'700'000'000);
}

TEST(Handshake, RetriesWithTheAuxHashOfTheRefusedKey) {
  KeyServer server(rsa_key(), telegram_prime());
  server.script.retries = 2;
  Handshake client(trusting_the_test_key(), 2);
  std::vector<std::int64_t> aux_hashes;
  Bytes packet = client.start(kNow);
  std::optional<CreatedAuthKey> created;
  while (!created) {
    Handshake::Step next = client.on_packet(server.answer(packet), kNow);
    if (server.auth_key)
      aux_hashes.push_back(crypto::load_int64_le(server.auth_key->aux_hash().data()));
    if (auto* done = std::get_if<CreatedAuthKey>(&next)) {
      created.emplace(std::move(*done));
    } else {
      packet = std::get<Handshake::Send>(std::move(next)).packet;
    }
  }
  ASSERT_EQ(server.retry_ids.size(), 3u);
  EXPECT_EQ(server.retry_ids[0], 0);
  // Each retry names the key the server refused just before.
  EXPECT_EQ(server.retry_ids[1], aux_hashes[0]);
  EXPECT_EQ(server.retry_ids[2], aux_hashes[1]);
  EXPECT_NE(aux_hashes[0], aux_hashes[1]);
  EXPECT_EQ(created->auth_key.id(), server.auth_key->id());
}

struct Failure {
  std::string name;
  std::function<void(KeyServerScript&)> spoil;
  std::string error;
};

TEST(Handshake, EveryFailedCheckStopsTheExchange) {
  const std::string prefix = "Cannot create an authorization key: ";
  const std::vector<Failure> failures = {
      {"resPQ nonce", [](KeyServerScript& s) { s.res_pq = [](mt::resPQ& a) { a.nonce[3] ^= 1; }; },
       "Key exchange answer carries a wrong nonce"},
      {"no trusted key",
       [](KeyServerScript& s) {
         s.res_pq = [](mt::resPQ& a) { a.server_public_key_fingerprints = {1, 2, 3}; };
       },
       "Server offers no RSA key this client trusts"},
      {"pq of three primes",
       [](KeyServerScript& s) { s.res_pq = [](mt::resPQ& a) { a.pq = {0x69}; }; },
       "pq 105 is not the product of two distinct primes"},
      {"server_DH_params nonce",
       [](KeyServerScript& s) { s.params = [](mt::server_DH_params_ok& p) { p.nonce[0] ^= 1; }; },
       "Key exchange answer carries a wrong nonce"},
      {"server_DH_params server nonce",
       [](KeyServerScript& s) {
         s.params = [](mt::server_DH_params_ok& p) { p.server_nonce[15] ^= 1; };
       },
       "Key exchange answer carries a wrong server nonce"},
      {"encrypted answer not whole blocks",
       [](KeyServerScript& s) {
         s.params = [](mt::server_DH_params_ok& p) { p.encrypted_answer.pop_back(); };
       },
       "Encrypted server_DH_inner_data has a wrong length"},
      {"answer hash", [](KeyServerScript& s) { s.answer_with_hash = [](Bytes& b) { b[5] ^= 1; }; },
       "server_DH_inner_data failed its hash check"},
      // The hash and the answer fill whole blocks with at most 15 bytes: 16 more are no padding.
      {"padding past 15 bytes",
       [](KeyServerScript& s) {
         s.answer_with_hash = [](Bytes& b) { b.insert(b.end(), 16, 0xAA); };
       },
       "server_DH_inner_data failed its hash check"},
      {"inner nonce",
       [](KeyServerScript& s) {
         s.inner_data = [](mt::server_DH_inner_data& d) { d.nonce[1] ^= 1; };
       },
       "Key exchange answer carries a wrong nonce"},
      {"inner server nonce",
       [](KeyServerScript& s) {
         s.inner_data = [](mt::server_DH_inner_data& d) { d.server_nonce[1] ^= 1; };
       },
       "Key exchange answer carries a wrong server nonce"},
      {"g that generates no prime-order subgroup",
       [](KeyServerScript& s) { s.inner_data = [](mt::server_DH_inner_data& d) { d.g = 5; }; },
       "Diffie-Hellman generator 5 does not generate the prime-order subgroup"},
      {"g out of range",
       [](KeyServerScript& s) { s.inner_data = [](mt::server_DH_inner_data& d) { d.g = 9; }; },
       "Diffie-Hellman generator 9 is not between 2 and 7"},
      {"prime not a safe prime",
       [](KeyServerScript& s) {
         // Six less keeps p odd and 2 mod 3, so that g = 3 still fits.
         s.inner_data = [](mt::server_DH_inner_data& d) { d.dh_prime.back() -= 6; };
       },
       "Diffie-Hellman prime is not a safe prime"},
      {"g_a of 1",
       [](KeyServerScript& s) { s.inner_data = [](mt::server_DH_inner_data& d) { d.g_a = {1}; }; },
       "Diffie-Hellman value is outside the safe range (2^1984, p - 2^1984)"},
      {"g_a of p - 1",
       [](KeyServerScript& s) {
         s.inner_data = [](mt::server_DH_inner_data& d) {
           d.g_a = d.dh_prime;
           d.g_a.back() -= 1;
         };
       },
       "Diffie-Hellman value is outside the safe range (2^1984, p - 2^1984)"},
      {"dh_gen_ok nonce",
       [](KeyServerScript& s) { s.final_answer = [](tl::Int128& n, tl::Int128&) { n[0] ^= 1; }; },
       "Key exchange answer carries a wrong nonce"},
      {"new_nonce_hash1",
       [](KeyServerScript& s) { s.final_answer = [](tl::Int128&, tl::Int128& h) { h[9] ^= 1; }; },
       "Key exchange answer carries a wrong new_nonce_hash1"},
      {"dh_gen_fail", [](KeyServerScript& s) { s.refuse = true; },
       "Server refused the new authorization key"},
      {"new_nonce_hash3",
       [](KeyServerScript& s) {
         s.refuse = true;
         s.final_answer = [](tl::Int128&, tl::Int128& h) { h[0] ^= 1; };
       },
       "Key exchange answer carries a wrong new_nonce_hash3"},
      {"endless retries", [](KeyServerScript& s) { s.retries = 100; },
       "Server asked to retry the key exchange too often"},
  };
  for (const Failure& failure : failures) {
    KeyServer server(rsa_key(), telegram_prime());
    failure.spoil(server.script);
    Handshake client(trusting_the_test_key(), 2);
    try {
      run(client, server);
      ADD_FAILURE() << failure.name << ": key created";
    } catch (const Error& error) {
      ASSERT_GE(error.chain().size(), 2u) << failure.name;
      EXPECT_EQ(error.chain()[0], "Cannot create an authorization key") << failure.name;
      EXPECT_EQ(error.chain()[1], failure.error) << failure.name;
    }
    // A failed exchange accepts nothing more.
    EXPECT_THROW(client.on_packet(pack_plain_message(5, Bytes(4)), kNow), Error) << failure.name;
  }
}

// dh_gen_retry asks for a new b: answered up to the limit of attempts, refused one past it.
TEST(Handshake, RetriesUpToTheLimitAndNoMore) {
  for (const int retries : {Handshake::kMaxDhAttempts - 1, Handshake::kMaxDhAttempts}) {
    SCOPED_TRACE(retries);
    KeyServer server(rsa_key(), telegram_prime());
    server.script.retries = retries;
    Handshake client(trusting_the_test_key(), 2);
    if (retries < Handshake::kMaxDhAttempts) {
      const CreatedAuthKey created = run(client, server);
      EXPECT_EQ(created.auth_key.id(), server.auth_key->id());
      EXPECT_EQ(server.retry_ids.size(), static_cast<std::size_t>(retries) + 1);
      continue;
    }
    try {
      run(client, server);
      ADD_FAILURE() << "key created";
    } catch (const Error& error) {
      EXPECT_EQ(error.joined(),
                "Cannot create an authorization key: Server asked to retry the key exchange too "
                "often");
    }
    EXPECT_EQ(server.retry_ids.size(), static_cast<std::size_t>(Handshake::kMaxDhAttempts));
  }
}

TEST(Handshake, RefusesAnEncryptedOrMisplacedPacket) {
  KeyServer server(rsa_key(), telegram_prime());
  Handshake client(trusting_the_test_key(), 2);
  const Bytes first = client.start(kNow);
  Bytes encrypted(64, 0x11);
  EXPECT_THROW(client.on_packet(encrypted, kNow), Error);

  Handshake unstarted(trusting_the_test_key(), 2);
  EXPECT_THROW(unstarted.on_packet(server.answer(first), kNow), Error);
}

}  // namespace
}  // namespace mtproto::session
