// The encrypted session's cost on the download path: a server packet holding one
// rpc_result of a file-chunk size, decrypted and checked by decrypt_message and taken
// through Session::on_packet, against bare AES-256-IGE decryption of the same bytes.
// The ratios show what the session adds to the cipher (SHA-256 for msg_key and the key
// derivation, parsing, copies). Both work in place on the packet.
#include <benchmark/benchmark.h>

#include <chrono>

#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/random.h"
#include "mtproto/session/envelope.h"
#include "mtproto/session/session.h"
#include "mtproto/tl/core.h"
#include "mtproto/tl/writer.h"

namespace {

using mtproto::Bytes;
using namespace mtproto;
using namespace std::chrono_literals;

Bytes rpc_result(std::int64_t req_msg_id, std::size_t size) {
  tl::mt::rpc_result result;
  result.req_msg_id = req_msg_id;
  result.result = crypto::random_bytes(size);
  tl::Writer writer;
  result.tl_write(writer);
  return writer.take();
}

void BM_AesIgeDecrypt(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const Bytes key = crypto::random_bytes(32), iv = crypto::random_bytes(32);
  Bytes data = crypto::random_bytes(size);
  for (auto _ : state) {
    crypto::aes_ige_decrypt(data, crypto::AesKey(key.data(), 32), crypto::AesIgeIv(iv.data(), 32));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_DecryptMessage(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const crypto::AuthKey key(crypto::random_bytes(256));
  const Bytes packet = session::encrypt_message(key, {1, 2, 3, 0}, rpc_result(5, size),
                                                crypto::Direction::ServerToClient);
  Bytes work;
  for (auto _ : state) {
    // Decryption works in place: each round starts from the encrypted packet.
    state.PauseTiming();
    work = packet;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        session::decrypt_message(key, work, crypto::Direction::ServerToClient));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_SessionAnswer(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const crypto::AuthKey key(crypto::random_bytes(256));
  session::Session client(key, 1, 0ns);
  const auto now = session::Session::Clock::now();
  std::int64_t server_msg_id = (now.time_since_epoch() / 1s) << 32 | 1;
  for (auto _ : state) {
    state.PauseTiming();
    client.send(Bytes{1, 2, 3, 4});
    Bytes request = *client.next_packet(now);
    const auto opened = session::decrypt_message(key, request, crypto::Direction::ClientToServer);
    server_msg_id += 4;
    const Bytes sealed = session::encrypt_message(key, {1, client.session_id(), server_msg_id, 1},
                                                  rpc_result(opened.header.msg_id, size),
                                                  crypto::Direction::ServerToClient);
    PacketBytes answer(sealed.begin(), sealed.end());
    state.ResumeTiming();
    benchmark::DoNotOptimize(client.on_packet(std::move(answer), now));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(BM_AesIgeDecrypt)->Arg(4 << 10)->Arg(512 << 10);
BENCHMARK(BM_DecryptMessage)->Arg(4 << 10)->Arg(512 << 10);
BENCHMARK(BM_SessionAnswer)->Arg(4 << 10)->Arg(512 << 10);

}  // namespace

BENCHMARK_MAIN();
