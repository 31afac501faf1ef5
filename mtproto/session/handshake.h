#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "mtproto/bytes.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/rsa.h"
#include "mtproto/crypto/secure_bytes.h"
#include "mtproto/session/message_ids.h"

namespace mtproto::session {

// What a finished key exchange leaves behind for the encrypted session.
struct CreatedAuthKey {
  crypto::AuthKey auth_key;
  std::int64_t server_salt = 0;
  // The server's clock minus ours, from server_DH_inner_data (for MessageIdClock).
  std::chrono::nanoseconds clock_offset{0};
};

// Creates an authorization key with one data center: req_pq_multi, req_DH_params,
// set_client_DH_params, in plain messages. It does no I/O: the caller writes the packets
// it returns and feeds it every packet the server sends, until it yields the key.
// Every failed nonce, hash or range check throws mtproto::Error; the exchange is then
// dead and the caller drops the connection.
class Handshake {
 public:
  using Clock = MessageIdClock::Clock;

  struct Send {
    Bytes packet;
  };
  using Step = std::variant<Send, CreatedAuthKey>;

  // set_client_DH_params is sent at most this often: a dh_gen_retry after the last attempt
  // ends the exchange.
  static constexpr int kMaxDhAttempts = 5;

  // `dc_id` is the number p_q_inner_data_dc carries: the data center's number, plus 10000
  // for a test server, negative for a media-only one. Only keys of `trusted_keys` are used.
  Handshake(crypto::RsaKeyRing trusted_keys, std::int32_t dc_id);

  // The first packet (req_pq_multi), to write once the connection is open.
  Bytes start(Clock::time_point now = Clock::now());

  // Takes the server's next packet and gives the packet to answer it with, or the key.
  Step on_packet(ByteView packet, Clock::time_point now = Clock::now());

 private:
  enum class Stage { NotStarted, AwaitingResPq, AwaitingDhParams, AwaitingDhAnswer, Done };

  Send on_res_pq(ByteView body, Clock::time_point now);
  Send on_server_dh_params(ByteView body, Clock::time_point now);
  Step on_dh_answer(ByteView body, Clock::time_point now);
  // set_client_DH_params with a fresh b; also computes the candidate key.
  Send client_dh_params(Clock::time_point now);
  Bytes plain(ByteView body, Clock::time_point now);

  crypto::RsaKeyRing trusted_keys_;
  std::int32_t dc_id_;
  Stage stage_ = Stage::NotStarted;
  MessageIdClock clock_;

  std::array<std::uint8_t, 16> nonce_{};
  std::array<std::uint8_t, 16> server_nonce_{};
  crypto::SecretArray<32> new_nonce_;
  std::int32_t g_ = 0;
  Bytes dh_prime_;
  Bytes g_a_;
  std::int64_t retry_id_ = 0;
  int attempts_ = 0;
  std::optional<crypto::AuthKey> candidate_key_;
};

}  // namespace mtproto::session
