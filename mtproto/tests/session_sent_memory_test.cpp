// How long the session remembers what it sent: each message only while a notice refusing it could
// still need it, so a long session holds what is in flight and not everything it ever sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mtproto/session/session.h"
#include "mtproto/tl/mt/BadMsgNotification.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "mtproto/tl/mt/Pong.h"
#include "mtproto/tl/mt/functions/ping_delay_disconnect.h"
#include "session_test_fixture.h"

namespace mtproto::session {
namespace {

using namespace std::chrono_literals;
namespace mt = tl::mt;
using testing::acked_ids;
using testing::boxed;
using testing::ClientPacket;
using testing::InnerMessage;
using testing::kUpdate;
using testing::request_body;
using testing::result_body;

class SentMemoryTest : public testing::SessionTest {
 public:
  ClientPacket send_requests(std::initializer_list<std::uint8_t> numbers) {
    for (const std::uint8_t n : numbers) session_.send(request_body(n));
    return sent();
  }
  ClientPacket send_ping() {
    session_.ping(5, 75);
    return sent();
  }
  ClientPacket send_request_and_ping(std::uint8_t n) {
    session_.send(request_body(n));
    session_.ping(5, 75);
    return sent();
  }
  ClientPacket send_cancelled_request(std::uint8_t n) {
    const RequestId id = session_.send(request_body(n));
    const ClientPacket packet = sent();
    session_.cancel(id);
    return packet;
  }
  // `count` content-related updates in one server container: acknowledged with the next packet,
  // or on their own from kMaxPendingAcks on. The first one's msg_id tells the acknowledgement
  // apart when it is sent again.
  void deliver_updates(std::size_t count = 1) {
    std::vector<InnerMessage> inner;
    for (std::size_t i = 0; i < count; ++i) {
      inner.push_back({peer_.msg_id_at(now_), static_cast<std::int32_t>(2 * i + 1), kUpdate});
    }
    if (first_update_ == 0) first_update_ = inner.front().msg_id;
    deliver(testing::container_body(inner), 0);
  }
  ClientPacket send_acks() { return sent(); }
  void answer(const testing::ClientMessage& request) {
    deliver(testing::rpc_result_body(request.msg_id, result_body(1)));
  }
  void acknowledge(const testing::ClientMessage& message) {
    mt::msgs_ack ack;
    ack.msg_ids = {message.msg_id};
    deliver(boxed(ack), 2);
  }
  void pong(const testing::ClientMessage& ping) {
    mt::pong answer;
    answer.msg_id = ping.msg_id;
    answer.ping_id = 5;
    deliver(boxed(answer));
  }
  // Lets the window for unconfirmed messages pass; the next packet sent (an answered request)
  // forgets what outlived it.
  void pass_window() {
    now_ += SentMessages::kUnconfirmedMemory + 1s;
    answer(send_requests({9}).messages.front());
  }

  // The server refuses the salt of the message sent under `msg_id`.
  void refuse(std::int64_t msg_id) {
    mt::bad_server_salt bad;
    bad.bad_msg_id = msg_id;
    bad.error_code = 48;
    bad.new_server_salt = 4711;
    EXPECT_TRUE(deliver(boxed(bad), 2).empty());
  }
  // Refuses the message sent under `msg_id`; returns what is sent again: requests by number,
  // pings, and acknowledgements of the first updates delivered (acknowledgements of answers that
  // go along are left out).
  std::vector<std::string> resent_after_refusing(std::int64_t msg_id) {
    refuse(msg_id);
    std::vector<std::string> resent;
    const std::optional<Bytes> packet = session_.next_packet(now_);
    if (!packet) return resent;
    for (const auto& m : peer_.open_packet(*packet).messages) {
      const std::uint32_t constructor = testing::constructor(m.body);
      if (constructor == mt::ping_delay_disconnect::kId) {
        resent.emplace_back("ping");
      } else if (constructor == mt::msgs_ack::kId) {
        ClientPacket alone;
        alone.messages.push_back(m);
        const auto ids = acked_ids(alone);
        if (std::find(ids.begin(), ids.end(), first_update_) != ids.end()) {
          resent.emplace_back("acks");
        }
      } else {
        resent.push_back("request " + std::to_string(m.body.at(4)));
      }
    }
    return resent;
  }

  std::size_t remembered() const { return session_.remembered_messages(); }

 private:
  std::int64_t first_update_ = 0;
};

struct Lifetime {
  std::string name;
  // Sends the packet the server later refuses, and plays what happened since.
  std::function<ClientPacket(SentMemoryTest&)> play;
  std::size_t remembered;
  std::vector<std::string> resent;
};

const std::vector<Lifetime> kLifetimes = {
    {"answered_request",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_requests({1});
       t.answer(packet.messages[0]);
       return packet;
     },
     0,
     {}},
    {"cancelled_request", [](SentMemoryTest& t) { return t.send_cancelled_request(1); }, 0, {}},
    {"unanswered_request",
     [](SentMemoryTest& t) { return t.send_requests({1}); },
     1,
     {"request 1"}},
    {"unanswered_request_outlives_the_window",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_requests({1});
       t.pass_window();
       return packet;
     },
     1,
     {"request 1"}},
    {"container_with_one_request_answered",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_requests({1, 2});
       t.answer(packet.messages[0]);
       return packet;
     },
     2,  // the unanswered request and the container
     {"request 2"}},
    {"container_with_every_request_answered",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_requests({1, 2});
       t.answer(packet.messages[1]);
       t.answer(packet.messages[0]);
       return packet;
     },
     0,
     {}},
    {"acks_with_a_request_the_server_acknowledged",
     [](SentMemoryTest& t) {
       t.deliver_updates();
       const ClientPacket packet = t.send_requests({1});
       t.acknowledge(packet.messages[0]);
       return packet;
     },
     2,
     {"request 1"}},
    {"acks_with_an_answered_request",
     [](SentMemoryTest& t) {
       t.deliver_updates();
       const ClientPacket packet = t.send_requests({1});
       t.answer(packet.messages[0]);
       return packet;
     },
     0,
     {}},
    {"acks_beside_an_unanswered_request_after_the_window",
     [](SentMemoryTest& t) {
       t.deliver_updates();
       const ClientPacket packet = t.send_requests({1});
       t.pass_window();
       return packet;
     },
     2,
     {"request 1"}},
    {"ping_and_acks_unconfirmed",
     [](SentMemoryTest& t) {
       t.deliver_updates();
       return t.send_ping();
     },
     3,
     {"ping", "acks"}},
    {"ping_and_acks_after_the_window",
     [](SentMemoryTest& t) {
       t.deliver_updates();
       const ClientPacket packet = t.send_ping();
       t.pass_window();
       return packet;
     },
     0,
     {}},
    {"ping_answered_by_its_pong",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_ping();
       t.pong(packet.messages[0]);
       return packet;
     },
     0,
     {}},
    {"ping_with_an_answered_request",
     [](SentMemoryTest& t) {
       const ClientPacket packet = t.send_request_and_ping(1);
       const auto request = std::find_if(packet.messages.begin(), packet.messages.end(),
                                         [](const auto& m) { return m.body == request_body(1); });
       t.answer(*request);
       return packet;
     },
     0,
     {}},
    {"acks_alone_within_the_window",
     [](SentMemoryTest& t) {
       t.deliver_updates(Session::kMaxPendingAcks);
       return t.send_acks();
     },
     1,
     {"acks"}},
    {"acks_alone_after_the_window",
     [](SentMemoryTest& t) {
       t.deliver_updates(Session::kMaxPendingAcks);
       const ClientPacket packet = t.send_acks();
       t.pass_window();
       return packet;
     },
     0,
     {}},
};

void PrintTo(const Lifetime& lifetime, std::ostream* out) { *out << lifetime.name; }

class SentLifetimeTest : public SentMemoryTest, public ::testing::WithParamInterface<Lifetime> {};

// A refusal naming a forgotten message sends nothing again and is no error; one naming a
// container sends again what of it is still remembered.
TEST_P(SentLifetimeTest, RemembersOnlyWhatARefusalStillNeeds) {
  const Lifetime& lifetime = GetParam();
  const ClientPacket packet = lifetime.play(*this);
  EXPECT_EQ(remembered(), lifetime.remembered);
  std::vector<std::string> resent = resent_after_refusing(packet.outer.msg_id);
  std::sort(resent.begin(), resent.end());
  std::vector<std::string> expected = lifetime.resent;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(resent, expected);
}

std::string lifetime_name(const ::testing::TestParamInfo<Lifetime>& lifetime) {
  return lifetime.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, SentLifetimeTest, ::testing::ValuesIn(kLifetimes),
                         lifetime_name);

// A long session of requests answered one after another, with updates acknowledged along the
// way, remembers no more at the end than at the start.
TEST_F(SentMemoryTest, ALongSessionRemembersOnlyWhatIsInFlight) {
  std::size_t most = 0;
  for (int round = 0; round < 5000; ++round) {
    if (round % 7 == 0) deliver_updates(3);
    const ClientPacket packet = send_requests({1});
    most = std::max(most, remembered());
    for (const auto& m : packet.messages) {
      if (m.body == request_body(1)) answer(m);
    }
    now_ += 20ms;
  }
  EXPECT_LE(most, 3u);  // the request, the acknowledgements it carried, their container
  EXPECT_EQ(remembered(), 0u);
}

// Acknowledgements sent on their own are never confirmed; past the cap the oldest go first.
TEST_F(SentMemoryTest, UnconfirmedMessagesAreCapped) {
  std::vector<std::int64_t> sent_ids;
  for (std::size_t i = 0; i <= SentMessages::kMaxUnconfirmed; ++i) {
    deliver_updates(Session::kMaxPendingAcks);
    sent_ids.push_back(sent().outer.msg_id);
  }
  EXPECT_EQ(remembered(), SentMessages::kMaxUnconfirmed);
  refuse(sent_ids.front());
  EXPECT_FALSE(session_.next_packet(now_).has_value());
  refuse(sent_ids.back());
  const std::optional<Bytes> again = session_.next_packet(now_);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(acked_ids(peer_.open_packet(*again)).size(), Session::kMaxPendingAcks);
}

}  // namespace
}  // namespace mtproto::session
