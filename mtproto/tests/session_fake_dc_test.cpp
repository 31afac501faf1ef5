// The session machines against the fake data center (tests/fake_dc), an MTProto server
// written apart from this library, over a loopback socket with intermediate framing.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <variant>

#include "crypto_test_support.h"
#include "mtproto/crypto/rsa.h"
#include "mtproto/session/handshake.h"
#include "mtproto/session/session.h"
#include "mtproto/tl/api/NearestDc.h"
#include "mtproto/tl/api/functions/help_getNearestDc.h"
#include "mtproto/tl/api/functions/initConnection.h"
#include "mtproto/tl/api/functions/invokeWithLayer.h"
#include "mtproto/tl/api/functions/updates_getState.h"
#include "mtproto/tl/api/updates_State.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"
#include "mtproto/transport/framing.h"
#include "support/accounts.h"
#include "support/fake_dc.h"

namespace mtproto::session {
namespace {

using test_support::FakeDc;

// All a test waits for from the fake data center, counted from its connection: generous on a
// loaded machine, where the server's side of a key exchange can take many seconds, and short of
// ctest's timeout (300 s), so that a hang fails with a message of its own.
constexpr std::chrono::seconds kTestBudget{200};

class LoopbackConnection {
 public:
  explicit LoopbackConnection(int port)
      : reader_(transport::Framing::Intermediate),
        deadline_(std::chrono::steady_clock::now() + kTestBudget) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("connect");
    }
    write_all(Bytes{0xee, 0xee, 0xee, 0xee});
  }
  ~LoopbackConnection() { close(fd_); }

  void send(ByteView packet) {
    write_all(transport::encode_frame(transport::Framing::Intermediate, packet));
  }

  PacketBytes receive() {
    for (;;) {
      if (auto frame = reader_.next()) {
        if (auto* packet = std::get_if<transport::Packet>(&*frame)) return packet->payload;
        throw std::runtime_error("transport error " +
                                 std::to_string(std::get<transport::TransportError>(*frame).code));
      }
      wait_readable();
      std::uint8_t buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got == 0) throw std::runtime_error("the fake data center closed the connection");
      if (got < 0 && errno != EINTR) throw std::runtime_error("recv failed");
      if (got > 0) reader_.feed(ByteView(buffer, static_cast<std::size_t>(got)));
    }
  }

 private:
  void wait_readable() const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        throw std::runtime_error(
            "no packet from the fake data center within the test's budget of " +
            std::to_string(kTestBudget.count()) + " s");
      }
      pollfd readable{fd_, POLLIN, 0};
      const int ready = poll(&readable, 1, static_cast<int>(left.count()));
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    }
  }

  void write_all(ByteView bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("send");
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
  }

  int fd_ = -1;
  transport::FrameReader reader_;
  std::chrono::steady_clock::time_point deadline_;
};

// Drives a session until `request` has an answer or a failure.
Event run_until_done(Session& session, LoopbackConnection& connection, RequestId request) {
  for (int round = 0; round < 20; ++round) {
    while (auto packet = session.next_packet()) connection.send(*packet);
    for (Event& event : session.on_packet(connection.receive())) {
      if (const auto* answered = std::get_if<Answered>(&event);
          answered && answered->request == request) {
        return event;
      }
      if (const auto* failed = std::get_if<Failed>(&event); failed && failed->request == request) {
        return event;
      }
    }
  }
  throw std::runtime_error("no answer");
}

Bytes wrap_in_init_connection(ByteView request) {
  tl::Reader reader(request);
  auto init = tl::make<tl::initConnection>();
  init->api_id = 12345;
  init->device_model = "vintorak tests";
  init->system_version = "Linux";
  init->app_version = "0.1.0";
  init->system_lang_code = "en";
  init->lang_code = "en";
  init->query = tl::read_function(reader);
  tl::invokeWithLayer layer;
  layer.layer = tl::kLayer;
  layer.query = init;
  return tl::serialize(layer);
}

TEST(SessionWithFakeDc, CreatesAKeyAndMakesAFirstRequest) {
  const FakeDc fake(test_support::account("basic"));
  const int home = fake.ready()["home_dc"];
  crypto::RsaKeyRing keys = crypto::RsaKeyRing::telegram();
  keys.add(crypto::parse_rsa_public_key(fake.ready()["rsa"]["public_key_pem"].get<std::string>()));

  LoopbackConnection connection(fake.dc(home)["port"]);
  Handshake handshake(std::move(keys), home);
  connection.send(handshake.start());
  std::optional<CreatedAuthKey> created;
  while (!created) {
    Handshake::Step step = handshake.on_packet(connection.receive());
    if (auto* done = std::get_if<CreatedAuthKey>(&step)) {
      created.emplace(std::move(*done));
    } else {
      connection.send(std::get<Handshake::Send>(step).packet);
    }
  }

  Session session(created->auth_key, created->server_salt, created->clock_offset);
  session.set_first_request_wrapper(wrap_in_init_connection);
  const RequestId id = session.send(tl::serialize(tl::help_getNearestDc{}));
  const Event event = run_until_done(session, connection, id);
  ASSERT_TRUE(std::holds_alternative<Answered>(event));
  const auto nearest = tl::decode<tl::NearestDc>(std::get<Answered>(event).result.view());
  ASSERT_NE(tl::as<tl::nearestDc>(nearest), nullptr);
  EXPECT_EQ(tl::as<tl::nearestDc>(nearest)->this_dc, home);

  // The new key is not signed in: Telegram's 401 comes back as an RPC failure.
  const RequestId state = session.send(tl::serialize(tl::updates_getState{}));
  const Event refused = run_until_done(session, connection, state);
  ASSERT_TRUE(std::holds_alternative<Failed>(refused));
  ASSERT_TRUE(std::get<Failed>(refused).error.rpc().has_value());
  EXPECT_EQ(std::get<Failed>(refused).error.rpc()->code, 401);
}

TEST(SessionWithFakeDc, StoredKeyWithAStaleSaltLearnsTheSaltAndIsAnswered) {
  const FakeDc fake(test_support::account("basic"));
  const int home = fake.ready()["home_dc"];
  const auto& dc = fake.dc(home);
  const Bytes key_bytes = crypto::testing::from_hex(dc["auth_key"].get<std::string>());
  Session session(crypto::AuthKey(key_bytes), /*server_salt=*/0);
  session.set_first_request_wrapper(wrap_in_init_connection);
  LoopbackConnection connection(dc["port"]);
  const RequestId id = session.send(tl::serialize(tl::updates_getState{}));
  const Event event = run_until_done(session, connection, id);
  ASSERT_TRUE(std::holds_alternative<Answered>(event));
  const auto state = tl::decode<tl::updates_State>(std::get<Answered>(event).result.view());
  ASSERT_NE(tl::as<tl::updates_state>(state), nullptr);
  EXPECT_EQ(tl::as<tl::updates_state>(state)->pts, fake.ready()["state"]["pts"].get<int>());
  EXPECT_NE(session.server_salt(), 0);
}

}  // namespace
}  // namespace mtproto::session
