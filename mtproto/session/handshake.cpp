#include "mtproto/session/handshake.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <string>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/crypto/handshake_keys.h"
#include "mtproto/crypto/pq.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"
#include "mtproto/session/envelope.h"
#include "mtproto/tl/mt/Client_DH_Inner_Data.h"
#include "mtproto/tl/mt/P_Q_inner_data.h"
#include "mtproto/tl/mt/ResPQ.h"
#include "mtproto/tl/mt/Server_DH_Params.h"
#include "mtproto/tl/mt/Server_DH_inner_data.h"
#include "mtproto/tl/mt/Set_client_DH_params_answer.h"
#include "mtproto/tl/mt/functions/req_DH_params.h"
#include "mtproto/tl/mt/functions/req_pq_multi.h"
#include "mtproto/tl/mt/functions/set_client_DH_params.h"
#include "mtproto/tl/writer.h"

namespace mtproto::session {

namespace {

namespace mt = tl::mt;

template <std::size_t N>
bool same(const std::array<std::uint8_t, N>& a, const std::array<std::uint8_t, N>& b) {
  return CRYPTO_memcmp(a.data(), b.data(), N) == 0;
}

void check_nonces(const tl::Int128& nonce, const tl::Int128& expected_nonce,
                  const tl::Int128& server_nonce, const tl::Int128& expected_server_nonce) {
  if (!same(nonce, expected_nonce)) throw Error("Key exchange answer carries a wrong nonce");
  if (!same(server_nonce, expected_server_nonce)) {
    throw Error("Key exchange answer carries a wrong server nonce");
  }
}

// SHA1(data) + data + random padding to whole AES blocks: the form both encrypted parts
// of the exchange take.
Bytes with_hash_and_padding(ByteView data) {
  const crypto::Sha1Digest hash = crypto::sha1(data);
  Bytes out(hash.size() + data.size());
  std::copy(hash.begin(), hash.end(), out.begin());
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(hash.size()));
  const std::size_t padding = (16 - out.size() % 16) % 16;
  const Bytes random = crypto::random_bytes(padding);
  out.insert(out.end(), random.begin(), random.end());
  return out;
}

std::int64_t as_long(const std::array<std::uint8_t, 8>& bytes) {
  return crypto::load_int64_le(bytes.data());
}

}  // namespace

Handshake::Handshake(crypto::RsaKeyRing trusted_keys, std::int32_t dc_id)
    : trusted_keys_(std::move(trusted_keys)), dc_id_(dc_id) {}

Bytes Handshake::plain(ByteView body, Clock::time_point now) {
  return pack_plain_message(clock_.next(now), body);
}

Bytes Handshake::start(Clock::time_point now) {
  if (stage_ != Stage::NotStarted) throw Error("Key exchange was already started");
  crypto::random_bytes(nonce_);
  mt::req_pq_multi request;
  request.nonce = nonce_;
  stage_ = Stage::AwaitingResPq;
  return plain(tl::serialize(request), now);
}

Handshake::Step Handshake::on_packet(ByteView packet, Clock::time_point now) {
  try {
    const PlainMessage message = unpack_plain_message(packet);
    switch (stage_) {
      case Stage::AwaitingResPq:
        return on_res_pq(message.body, now);
      case Stage::AwaitingDhParams:
        return on_server_dh_params(message.body, now);
      case Stage::AwaitingDhAnswer:
        return on_dh_answer(message.body, now);
      case Stage::NotStarted:
      case Stage::Done:
        break;
    }
    throw Error("Server sent a packet outside the key exchange");
  } catch (...) {
    stage_ = Stage::Done;
    rethrow_with_context("Cannot create an authorization key");
  }
}

Handshake::Send Handshake::on_res_pq(ByteView body, Clock::time_point now) {
  const auto answer = tl::decode<mt::ResPQ>(body);
  const auto* res_pq = tl::as<mt::resPQ>(answer);
  if (res_pq == nullptr) throw Error("Server did not answer req_pq_multi with resPQ");
  if (!same(res_pq->nonce, nonce_)) throw Error("Key exchange answer carries a wrong nonce");
  server_nonce_ = res_pq->server_nonce;

  const crypto::RsaPublicKey* key = trusted_keys_.find(res_pq->server_public_key_fingerprints);
  if (key == nullptr) throw Error("Server offers no RSA key this client trusts");
  const crypto::PqFactors factors = crypto::factor_pq(res_pq->pq);
  crypto::random_bytes(new_nonce_.span());

  mt::p_q_inner_data_dc inner;
  inner.pq = res_pq->pq;
  inner.p = crypto::to_big_endian(factors.p);
  inner.q = crypto::to_big_endian(factors.q);
  inner.nonce = nonce_;
  inner.server_nonce = server_nonce_;
  std::copy_n(new_nonce_.data(), 32, inner.new_nonce.begin());
  inner.dc = dc_id_;
  Bytes serialized_inner = tl::serialize(inner);

  mt::req_DH_params request;
  request.nonce = nonce_;
  request.server_nonce = server_nonce_;
  request.p = inner.p;
  request.q = inner.q;
  request.public_key_fingerprint = key->fingerprint;
  request.encrypted_data = crypto::rsa_pad_encrypt(serialized_inner, *key);
  crypto::wipe(serialized_inner);
  crypto::wipe(inner.new_nonce);
  stage_ = Stage::AwaitingDhParams;
  return Send{plain(tl::serialize(request), now)};
}

Handshake::Send Handshake::on_server_dh_params(ByteView body, Clock::time_point now) {
  const auto answer = tl::decode<mt::Server_DH_Params>(body);
  const auto* params = tl::as<mt::server_DH_params_ok>(answer);
  if (params == nullptr) throw Error("Server refused the Diffie-Hellman parameters request");
  check_nonces(params->nonce, nonce_, params->server_nonce, server_nonce_);

  Bytes decrypted = params->encrypted_answer;
  if (decrypted.size() < 20 + 4 || decrypted.size() % 16 != 0) {
    throw Error("Encrypted server_DH_inner_data has a wrong length");
  }
  crypto::aes_ige_decrypt(decrypted,
                          crypto::handshake_aes_key_iv(new_nonce_.span(), server_nonce_));

  // SHA1(answer) + answer + 0..15 padding bytes: the answer's own encoding tells its length.
  const ByteView after_hash = ByteView(decrypted).subspan(20);
  tl::Reader reader(after_hash);
  const auto inner_answer = mt::Server_DH_inner_data::tl_read(reader);
  const std::size_t answer_size = reader.position();
  const crypto::Sha1Digest hash = crypto::sha1(after_hash.first(answer_size));
  if (after_hash.size() - answer_size > 15 ||
      CRYPTO_memcmp(hash.data(), decrypted.data(), hash.size()) != 0) {
    throw Error("server_DH_inner_data failed its hash check");
  }
  const auto* inner = tl::as<mt::server_DH_inner_data>(inner_answer);
  if (inner == nullptr) throw Error("Server sent no server_DH_inner_data");
  check_nonces(inner->nonce, nonce_, inner->server_nonce, server_nonce_);
  crypto::check_dh_group(inner->dh_prime, inner->g);
  crypto::check_dh_public_value(inner->g_a, inner->dh_prime);

  g_ = inner->g;
  dh_prime_ = inner->dh_prime;
  g_a_ = inner->g_a;
  clock_.set_offset(std::chrono::seconds(inner->server_time) -
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()));
  stage_ = Stage::AwaitingDhAnswer;
  return client_dh_params(now);
}

Handshake::Send Handshake::client_dh_params(Clock::time_point now) {
  if (++attempts_ > kMaxDhAttempts) throw Error("Server asked to retry the key exchange too often");
  const crypto::DhKeyPair b = crypto::generate_dh_key_pair(g_, dh_prime_);
  candidate_key_.emplace(crypto::mod_pow(g_a_, b.secret, dh_prime_));

  mt::client_DH_inner_data inner;
  inner.nonce = nonce_;
  inner.server_nonce = server_nonce_;
  inner.retry_id = retry_id_;
  inner.g_b = b.public_value;
  Bytes data = with_hash_and_padding(tl::serialize(inner));
  crypto::aes_ige_encrypt(data, crypto::handshake_aes_key_iv(new_nonce_.span(), server_nonce_));

  mt::set_client_DH_params request;
  request.nonce = nonce_;
  request.server_nonce = server_nonce_;
  request.encrypted_data = std::move(data);
  return Send{plain(tl::serialize(request), now)};
}

Handshake::Step Handshake::on_dh_answer(ByteView body, Clock::time_point now) {
  const auto answer = tl::decode<mt::Set_client_DH_params_answer>(body);
  const crypto::AuthKey& key = *candidate_key_;
  auto check_hash = [&](const tl::Int128& nonce, const tl::Int128& server_nonce,
                        const tl::Int128& hash, std::uint8_t number) {
    check_nonces(nonce, nonce_, server_nonce, server_nonce_);
    if (!same(hash, crypto::new_nonce_hash(new_nonce_.span(), number, key))) {
      throw Error("Key exchange answer carries a wrong new_nonce_hash" + std::to_string(number));
    }
  };
  if (const auto* ok = tl::as<mt::dh_gen_ok>(answer)) {
    check_hash(ok->nonce, ok->server_nonce, ok->new_nonce_hash1, 1);
    stage_ = Stage::Done;
    return CreatedAuthKey{key, crypto::initial_server_salt(new_nonce_.span(), server_nonce_),
                          clock_.offset()};
  }
  if (const auto* retry = tl::as<mt::dh_gen_retry>(answer)) {
    check_hash(retry->nonce, retry->server_nonce, retry->new_nonce_hash2, 2);
    retry_id_ = as_long(key.aux_hash());
    return client_dh_params(now);
  }
  const auto* fail = tl::as<mt::dh_gen_fail>(answer);
  if (fail == nullptr) throw Error("Server did not answer set_client_DH_params");
  check_hash(fail->nonce, fail->server_nonce, fail->new_nonce_hash3, 3);
  throw Error("Server refused the new authorization key");
}

}  // namespace mtproto::session
