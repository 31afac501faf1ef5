#pragma once

// The server's side of the key exchange, played by tests with the crypto functions and the
// fake data center's test RSA key. Hooks let a test spoil any answer on its way out.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mtproto/bytes.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/crypto/dh.h"
#include "mtproto/crypto/handshake_keys.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/rsa.h"
#include "mtproto/crypto/sha.h"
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
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::session::testing {

namespace mt = tl::mt;

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("missing " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fake data center's RSA key pair (tests/fake_dc/keys).
class TestRsaKey {
 public:
  TestRsaKey() {
    const std::string pem = read_text_file(std::string(VINTORAK_SOURCE_DIR) +
                                           "/tests/fake_dc/keys/test_rsa_private.pem");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), -1), BIO_free);
    key_.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key_) throw std::runtime_error("cannot read the test RSA key");
    public_key_ =
        crypto::make_rsa_public_key(param(OSSL_PKEY_PARAM_RSA_N), param(OSSL_PKEY_PARAM_RSA_E));
  }

  const crypto::RsaPublicKey& public_key() const { return public_key_; }

  // Undoes RSA_PAD and returns the 192 padded data bytes, or nothing when its hash fails.
  std::optional<Bytes> rsa_pad_decrypt(const Bytes& encrypted) const {
    const Bytes block = raw_decrypt(encrypted);
    Bytes aes_part(block.begin() + 32, block.end());
    const crypto::Sha256Digest aes_hash = crypto::sha256(aes_part);
    std::array<std::uint8_t, 32> temp_key;
    for (int i = 0; i < 32; ++i) temp_key[i] = block[i] ^ aes_hash[i];
    const std::array<std::uint8_t, 32> zero_iv{};
    crypto::aes_ige_decrypt(aes_part, temp_key, zero_iv);
    Bytes padded(aes_part.rbegin() + 32, aes_part.rend());
    const crypto::Sha256Digest expected = crypto::sha256({temp_key, padded});
    if (!std::equal(expected.begin(), expected.end(), aes_part.end() - 32)) return std::nullopt;
    return padded;
  }

 private:
  struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
  };
  using Bn = std::unique_ptr<BIGNUM, BnFree>;

  Bytes param(const char* name) const {
    BIGNUM* raw = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), name, &raw);
    Bn n(raw);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(n.get())));
    BN_bn2bin(n.get(), out.data());
    return out;
  }

  Bytes raw_decrypt(const Bytes& encrypted) const {
    auto bn = [](const Bytes& b) {
      return Bn(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
    };
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    Bn c = bn(encrypted), n = bn(param(OSSL_PKEY_PARAM_RSA_N)),
       d = bn(param(OSSL_PKEY_PARAM_RSA_D));
    Bn m(BN_new());
    BN_mod_exp(m.get(), c.get(), d.get(), n.get(), context.get());
    Bytes block(256);
    BN_bn2binpad(m.get(), block.data(), 256);
    return block;
  }

  std::unique_ptr<EVP_PKEY, PkeyFree> key_;
  crypto::RsaPublicKey public_key_;
};

// Hooks that spoil the server's answers; each is called just before the answer is sealed.
struct KeyServerScript {
  std::function<void(mt::resPQ&)> res_pq;
  std::function<void(mt::server_DH_inner_data&)> inner_data;
  std::function<void(Bytes& answer_with_hash)> answer_with_hash;
  std::function<void(mt::server_DH_params_ok&)> params;
  // How many times set_client_DH_params is answered with dh_gen_retry before dh_gen_ok.
  int retries = 0;
  bool refuse = false;  // answer dh_gen_fail instead of dh_gen_ok
  std::function<void(tl::Int128& nonce, tl::Int128& new_nonce_hash)> final_answer;
};

template <class T>
T read_boxed(ByteView body) {
  tl::Reader reader(body);
  if (reader.read_u32() != T::kId) throw std::runtime_error("unexpected constructor");
  T value;
  value.tl_read_fields(reader);
  return value;
}

class KeyServer {
 public:
  using Clock = std::chrono::system_clock;

  KeyServer(const TestRsaKey& rsa, ByteView dh_prime, std::int32_t g = 3)
      : rsa_(rsa), dh_prime_(dh_prime.begin(), dh_prime.end()), g_(g) {}

  KeyServerScript script;
  std::int32_t server_time = 1'700'000'000;
  std::int32_t expected_dc = 0;

  // What the server saw, for assertions.
  std::vector<std::int64_t> client_msg_ids;
  std::vector<std::int64_t> retry_ids;
  std::array<std::uint8_t, 32> new_nonce{};
  tl::Int128 server_nonce{};
  std::optional<crypto::AuthKey> auth_key;
  std::int32_t seen_dc = 0;

  // Answers one client packet.
  Bytes answer(ByteView packet) {
    const PlainMessage message = unpack_plain_message(packet);
    client_msg_ids.push_back(message.msg_id);
    tl::Reader peek(message.body);
    switch (peek.peek_u32()) {
      case mt::req_pq_multi::kId:
        return on_req_pq(read_boxed<mt::req_pq_multi>(message.body));
      case mt::req_DH_params::kId:
        return on_req_dh(read_boxed<mt::req_DH_params>(message.body));
      case mt::set_client_DH_params::kId:
        return on_set_client_dh(read_boxed<mt::set_client_DH_params>(message.body));
    }
    throw std::runtime_error("unexpected request");
  }

 private:
  Bytes seal(const tl::Object& object) {
    next_msg_id_ += 4;
    return pack_plain_message(next_msg_id_, tl::serialize(object));
  }

  Bytes on_req_pq(const mt::req_pq_multi& request) {
    nonce_ = request.nonce;
    crypto::random_bytes(server_nonce);
    mt::resPQ answer;
    answer.nonce = request.nonce;
    answer.server_nonce = server_nonce;
    answer.pq = {0x17, 0xED, 0x48, 0x94, 0x1A, 0x08, 0xF9, 0x81};  // 0x494C553B * 0x53911073
    answer.server_public_key_fingerprints = {0x1234, rsa_.public_key().fingerprint};
    if (script.res_pq) script.res_pq(answer);
    return seal(answer);
  }

  Bytes on_req_dh(const mt::req_DH_params& request) {
    if (request.p != Bytes{0x49, 0x4C, 0x55, 0x3B} || request.q != Bytes{0x53, 0x91, 0x10, 0x73}) {
      throw std::runtime_error("wrong p or q");
    }
    if (request.public_key_fingerprint != rsa_.public_key().fingerprint) {
      throw std::runtime_error("wrong fingerprint");
    }
    const std::optional<Bytes> padded = rsa_.rsa_pad_decrypt(request.encrypted_data);
    if (!padded) throw std::runtime_error("RSA_PAD hash mismatch");
    tl::Reader reader(*padded);
    if (reader.read_u32() != mt::p_q_inner_data_dc::kId) throw std::runtime_error("inner data");
    mt::p_q_inner_data_dc inner;
    inner.tl_read_fields(reader);
    if (inner.nonce != nonce_ || inner.server_nonce != server_nonce) {
      throw std::runtime_error("inner nonces");
    }
    seen_dc = inner.dc;
    new_nonce = inner.new_nonce;

    dh_ = crypto::generate_dh_key_pair(g_, dh_prime_);
    mt::server_DH_inner_data answer;
    answer.nonce = nonce_;
    answer.server_nonce = server_nonce;
    answer.g = g_;
    answer.dh_prime = dh_prime_;
    answer.g_a = dh_->public_value;
    answer.server_time = server_time;
    if (script.inner_data) script.inner_data(answer);
    const Bytes data = tl::serialize(answer);
    const crypto::Sha1Digest hash = crypto::sha1(data);
    Bytes with_hash(hash.size() + data.size());
    std::copy(hash.begin(), hash.end(), with_hash.begin());
    std::copy(data.begin(), data.end(),
              with_hash.begin() + static_cast<std::ptrdiff_t>(hash.size()));
    while (with_hash.size() % 16 != 0) with_hash.push_back(0xAA);
    if (script.answer_with_hash) script.answer_with_hash(with_hash);
    crypto::aes_ige_encrypt(with_hash, crypto::handshake_aes_key_iv(new_nonce, server_nonce));

    mt::server_DH_params_ok params;
    params.nonce = nonce_;
    params.server_nonce = server_nonce;
    params.encrypted_answer = with_hash;
    if (script.params) script.params(params);
    return seal(params);
  }

  Bytes on_set_client_dh(const mt::set_client_DH_params& request) {
    Bytes data = request.encrypted_data;
    crypto::aes_ige_decrypt(data, crypto::handshake_aes_key_iv(new_nonce, server_nonce));
    tl::Reader reader(ByteView(data).subspan(20));
    if (reader.read_u32() != mt::client_DH_inner_data::kId)
      throw std::runtime_error("client inner");
    mt::client_DH_inner_data inner;
    inner.tl_read_fields(reader);
    const crypto::Sha1Digest hash = crypto::sha1(ByteView(data).subspan(20, reader.position()));
    if (!std::equal(hash.begin(), hash.end(), data.begin()))
      throw std::runtime_error("client hash");
    retry_ids.push_back(inner.retry_id);
    crypto::check_dh_public_value(inner.g_b, dh_prime_);
    auth_key.emplace(crypto::mod_pow(inner.g_b, dh_->secret, dh_prime_));

    tl::Int128 nonce = nonce_;
    if (script.retries > 0) {
      --script.retries;
      mt::dh_gen_retry retry;
      retry.nonce = nonce;
      retry.server_nonce = server_nonce;
      retry.new_nonce_hash2 = crypto::new_nonce_hash(new_nonce, 2, *auth_key);
      return seal(retry);
    }
    if (script.refuse) {
      mt::dh_gen_fail fail;
      fail.server_nonce = server_nonce;
      fail.new_nonce_hash3 = crypto::new_nonce_hash(new_nonce, 3, *auth_key);
      if (script.final_answer) script.final_answer(nonce, fail.new_nonce_hash3);
      fail.nonce = nonce;
      return seal(fail);
    }
    mt::dh_gen_ok ok;
    ok.server_nonce = server_nonce;
    ok.new_nonce_hash1 = crypto::new_nonce_hash(new_nonce, 1, *auth_key);
    if (script.final_answer) script.final_answer(nonce, ok.new_nonce_hash1);
    ok.nonce = nonce;
    return seal(ok);
  }

  const TestRsaKey& rsa_;
  Bytes dh_prime_;
  std::int32_t g_;
  tl::Int128 nonce_{};
  std::optional<crypto::DhKeyPair> dh_;
  std::int64_t next_msg_id_ = (std::int64_t{1'700'000'000} << 32) | 1;
};

}  // namespace mtproto::session::testing
