#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>

#include "mtproto/error.h"
#include "mtproto/session/session.h"
#include "mtproto/tl/mt/BadMsgNotification.h"
#include "mtproto/tl/mt/MsgDetailedInfo.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "mtproto/tl/mt/NewSession.h"
#include "mtproto/tl/mt/Pong.h"
#include "mtproto/tl/mt/RpcError.h"
#include "mtproto/tl/mt/functions/ping_delay_disconnect.h"
#include "session_test_fixture.h"

namespace mtproto::session {
namespace {

using namespace std::chrono_literals;
namespace mt = tl::mt;
using testing::acked_ids;
using testing::boxed;
using testing::ClientPacket;
using testing::Clock;
using testing::InnerMessage;
using testing::kSalt;
using testing::kUpdate;
using testing::request_body;
using testing::result_body;
using testing::SessionTest;

TEST_F(SessionTest, RequestGoesOutEncryptedAndItsAnswerComesBack) {
  const RequestId id = session_.send(request_body(1));
  const ClientPacket packet = sent();
  EXPECT_EQ(packet.salt, kSalt);
  EXPECT_EQ(packet.session_id, session_.session_id());
  EXPECT_FALSE(packet.container);
  EXPECT_EQ(packet.outer.body, request_body(1));
  EXPECT_EQ(packet.outer.msg_id % 4, 0);
  EXPECT_EQ(packet.outer.msg_id >> 32, 1'700'000'000);
  EXPECT_EQ(packet.outer.seqno, 1);
  EXPECT_FALSE(session_.next_packet(now_).has_value());

  const auto events = deliver(testing::rpc_result_body(packet.outer.msg_id, result_body(1)));
  ASSERT_EQ(events.size(), 1u);
  const auto& answered = std::get<Answered>(events[0]);
  EXPECT_EQ(answered.request, id);
  EXPECT_EQ(answered.result.to_bytes(), result_body(1));
  EXPECT_EQ(session_.pending_requests(), 0u);
}

TEST_F(SessionTest, AcknowledgementsWaitForARequestOrTheirDelay) {
  const std::int64_t update_id = peer_.msg_id_at(now_);
  deliver_at(update_id, kUpdate);
  const std::int64_t service_id = peer_.msg_id_at(now_);
  deliver_at(service_id, boxed(mt::msgs_ack{}), 2);  // not content-related: no ack
  EXPECT_FALSE(session_.next_packet(now_).has_value());
  ASSERT_EQ(session_.wakeup_time(), now_ + Session::kAckDelay);

  // A request carries the acknowledgement along in one container.
  session_.send(request_body(1));
  session_.send(request_body(2));
  const ClientPacket packet = sent();
  ASSERT_TRUE(packet.container);
  ASSERT_EQ(packet.messages.size(), 3u);
  EXPECT_EQ(packet.messages[0].body, request_body(1));
  EXPECT_EQ(packet.messages[1].body, request_body(2));
  EXPECT_EQ(acked_ids(packet), std::vector<std::int64_t>{update_id});
  EXPECT_EQ(packet.messages[0].seqno, 1);
  EXPECT_EQ(packet.messages[1].seqno, 3);
  EXPECT_EQ(packet.messages[2].seqno, 4);  // msgs_ack is not content-related
  EXPECT_EQ(packet.outer.seqno, 4);
  for (const auto& m : packet.messages) EXPECT_LT(m.msg_id, packet.outer.msg_id);
  EXPECT_FALSE(session_.wakeup_time().has_value());

  // Without requests, the acknowledgement goes alone once its delay has passed.
  const std::int64_t later_id = peer_.msg_id_at(now_);
  deliver_at(later_id, kUpdate);
  EXPECT_FALSE(session_.next_packet(now_ + Session::kAckDelay - 1ms).has_value());
  now_ += Session::kAckDelay;
  const ClientPacket alone = sent();
  EXPECT_FALSE(alone.container);
  EXPECT_EQ(acked_ids(alone), std::vector<std::int64_t>{later_id});
}

TEST_F(SessionTest, ManyWaitingAcknowledgementsGoAtOnce) {
  for (std::size_t i = 0; i + 1 < Session::kMaxPendingAcks; ++i) deliver(kUpdate);
  EXPECT_FALSE(session_.next_packet(now_).has_value());
  deliver(kUpdate);
  EXPECT_EQ(acked_ids(sent()).size(), Session::kMaxPendingAcks);
}

TEST_F(SessionTest, ServerContainerAnswersRequestsAndCarriesUpdates) {
  const RequestId first = session_.send(request_body(1));
  const RequestId second = session_.send(request_body(2));
  const RequestId third = session_.send(request_body(3));
  const ClientPacket packet = sent();
  ASSERT_EQ(packet.messages.size(), 3u);

  const Bytes big = result_body(7, 4000);
  mt::rpc_error flood;
  flood.error_code = 420;
  flood.error_message = "FLOOD_WAIT_3";
  const std::vector<InnerMessage> inner = {
      {peer_.msg_id_at(now_), 1,
       testing::rpc_result_body(packet.messages[0].msg_id, mt::gzip_packed::pack(big))},
      {peer_.msg_id_at(now_), 3, testing::rpc_result_body(packet.messages[1].msg_id, boxed(flood))},
      {peer_.msg_id_at(now_), 5, mt::gzip_packed::pack(kUpdate)},
      {peer_.msg_id_at(now_), 7,
       testing::rpc_result_body(packet.messages[2].msg_id, mt::gzip_packed::pack(boxed(flood)))},
  };
  const auto events = deliver(testing::container_body(inner), 8);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(std::get<Answered>(events[0]).request, first);
  EXPECT_EQ(std::get<Answered>(events[0]).result.to_bytes(), big);
  const auto& failed = std::get<Failed>(events[1]);
  EXPECT_EQ(failed.request, second);
  ASSERT_TRUE(failed.error.rpc().has_value());
  EXPECT_EQ(failed.error.rpc()->code, 420);
  EXPECT_EQ(failed.error.rpc()->name, "FLOOD_WAIT_3");
  EXPECT_EQ(std::get<Update>(events[2]).body.to_bytes(), kUpdate);
  EXPECT_EQ(std::get<Failed>(events[3]).request, third);
  EXPECT_EQ(std::get<Failed>(events[3]).error.rpc()->name, "FLOOD_WAIT_3");
  EXPECT_EQ(session_.pending_requests(), 0u);

  // Every content-related message inside is acknowledged, not the container.
  now_ += Session::kAckDelay;
  std::vector<std::int64_t> expected;
  for (const auto& m : inner) expected.push_back(m.msg_id);
  EXPECT_EQ(acked_ids(sent()), expected);
}

TEST_F(SessionTest, UnreadableMessagesDoNotCostTheRestOfTheirContainer) {
  const RequestId first = session_.send(request_body(1));
  const RequestId second = session_.send(request_body(2));
  const ClientPacket packet = sent();
  Bytes truncated_notice = boxed(mt::bad_msg_notification{});
  truncated_notice.resize(8);
  Bytes broken_gzip = mt::gzip_packed::pack(result_body(2));
  broken_gzip[20] ^= 0xFF;
  const std::vector<InnerMessage> inner = {
      {peer_.msg_id_at(now_), 1,
       testing::rpc_result_body(packet.messages[0].msg_id, result_body(1))},
      {peer_.msg_id_at(now_), 2, truncated_notice},
      {peer_.msg_id_at(now_), 2, testing::container_body({{peer_.msg_id_at(now_), 1, kUpdate}})},
      {peer_.msg_id_at(now_), 3, testing::rpc_result_body(packet.messages[1].msg_id, broken_gzip)},
  };
  const auto events = deliver(testing::container_body(inner), 4);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<Answered>(events[0]).request, first);
  EXPECT_EQ(std::get<Failed>(events[1]).request, second);
  EXPECT_EQ(std::get<Failed>(events[1]).error.chain().front(), "Cannot read Telegram's answer");
  EXPECT_EQ(session_.pending_requests(), 0u);

  // A container that does not parse is refused whole.
  Bytes cut = testing::container_body(inner);
  cut.resize(cut.size() - 8);
  EXPECT_THROW(deliver(cut, 4), Error);
}

TEST_F(SessionTest, BadServerSaltResendsTheWholeContainerUnderTheNewSalt) {
  const RequestId first = session_.send(request_body(1));
  const RequestId second = session_.send(request_body(2));
  const ClientPacket packet = sent();
  ASSERT_TRUE(packet.container);

  mt::bad_server_salt bad;
  bad.bad_msg_id = packet.outer.msg_id;
  bad.bad_msg_seqno = packet.outer.seqno;
  bad.error_code = 48;
  bad.new_server_salt = 777;
  EXPECT_TRUE(deliver(boxed(bad), 2).empty());
  EXPECT_EQ(session_.server_salt(), 777);

  const ClientPacket again = sent();
  EXPECT_EQ(again.salt, 777);
  ASSERT_EQ(again.messages.size(), 2u);
  EXPECT_EQ(again.messages[0].body, request_body(1));
  EXPECT_EQ(again.messages[1].body, request_body(2));
  EXPECT_GT(again.messages[0].msg_id, packet.outer.msg_id);

  // The answers to the new msg_ids reach the same RequestIds.
  auto events = deliver(testing::rpc_result_body(again.messages[1].msg_id, result_body(2)));
  events.push_back(deliver(testing::rpc_result_body(again.messages[0].msg_id, result_body(1)))[0]);
  EXPECT_EQ(std::get<Answered>(events[0]).request, second);
  EXPECT_EQ(std::get<Answered>(events[1]).request, first);
}

TEST_F(SessionTest, MsgIdTooLowResyncsTheClockAndResends) {
  const RequestId id = session_.send(request_body(1));
  const ClientPacket packet = sent();
  // The server's clock is 1000 s ahead; its notice is read although it looks too new.
  mt::bad_msg_notification bad;
  bad.bad_msg_id = packet.outer.msg_id;
  bad.error_code = 16;
  EXPECT_TRUE(deliver_at(peer_.msg_id_at(now_ + 1000s), boxed(bad), 2).empty());

  const ClientPacket again = sent();
  EXPECT_EQ(again.outer.body, request_body(1));
  EXPECT_EQ(again.session_id, packet.session_id);
  EXPECT_NEAR(static_cast<double>(again.outer.msg_id >> 32), 1'700'001'000.0, 1.0);
  const auto events = deliver_at(peer_.msg_id_at(now_ + 1000s),
                                 testing::rpc_result_body(again.outer.msg_id, result_body(1)));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<Answered>(events[0]).request, id);
}

TEST_F(SessionTest, MsgIdTooHighStartsANewSessionOnTheServersClock) {
  session_.send(request_body(1));
  const ClientPacket packet = sent();
  mt::bad_msg_notification bad;
  bad.bad_msg_id = packet.outer.msg_id;
  bad.error_code = 17;
  deliver_at(peer_.msg_id_at(now_ - 1000s), boxed(bad), 2);

  const ClientPacket again = sent();
  EXPECT_NE(again.session_id, packet.session_id);
  EXPECT_EQ(again.session_id, session_.session_id());
  EXPECT_NEAR(static_cast<double>(again.outer.msg_id >> 32), 1'699'999'000.0, 1.0);
  EXPECT_EQ(again.outer.seqno, 1);
  EXPECT_EQ(again.outer.body, request_body(1));
}

TEST_F(SessionTest, SeqnoNoticesRestartTheCountInANewSession) {
  for (std::int32_t code : {32, 33}) {
    session_.send(request_body(1));
    session_.send(request_body(2));
    const ClientPacket packet = sent();
    mt::bad_msg_notification bad;
    bad.bad_msg_id = packet.messages[1].msg_id;
    bad.error_code = code;
    deliver(boxed(bad), 2);
    const ClientPacket again = sent();
    EXPECT_NE(again.session_id, packet.session_id) << code;
    ASSERT_EQ(again.messages.size(), 2u) << code;
    EXPECT_EQ(again.messages[0].seqno, 1) << code;
    EXPECT_EQ(again.messages[1].seqno, 3) << code;
    for (const auto& m : again.messages) {
      deliver(testing::rpc_result_body(m.msg_id, result_body(1)));
    }
    EXPECT_EQ(session_.pending_requests(), 0u);
  }
}

TEST_F(SessionTest, OtherBadMsgCodesFailTheRequestsConcerned) {
  const RequestId first = session_.send(request_body(1));
  const RequestId second = session_.send(request_body(2));
  const ClientPacket packet = sent();
  mt::bad_msg_notification bad;
  bad.bad_msg_id = packet.messages[0].msg_id;
  bad.error_code = 18;
  auto events = deliver(boxed(bad), 2);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<Failed>(events[0]).request, first);
  EXPECT_EQ(std::get<Failed>(events[0]).error.joined(),
            "Telegram refused the message (bad_msg_notification code 18)");
  EXPECT_FALSE(std::get<Failed>(events[0]).error.rpc().has_value());

  bad.bad_msg_id = packet.outer.msg_id;  // the container: all that is left in it fails
  bad.error_code = 64;
  events = deliver(boxed(bad), 2);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<Failed>(events[0]).request, second);
  EXPECT_EQ(session_.pending_requests(), 0u);
}

TEST_F(SessionTest, RepeatedAndStaleMessagesAreNotReportedAgain) {
  const std::int64_t id = peer_.msg_id_at(now_);
  EXPECT_EQ(deliver_at(id, kUpdate).size(), 1u);
  EXPECT_TRUE(deliver_at(id, kUpdate).empty());  // a repeat: acknowledged again only
  EXPECT_TRUE(deliver_at(peer_.msg_id_at(now_ - 301s), kUpdate).empty());
  EXPECT_TRUE(deliver_at(peer_.msg_id_at(now_ + 31s), kUpdate).empty());
  EXPECT_EQ(deliver_at(peer_.msg_id_at(now_ - 299s), kUpdate).size(), 1u);
  now_ += Session::kAckDelay;
  const auto acks = acked_ids(sent());
  EXPECT_EQ(std::count(acks.begin(), acks.end(), id), 2);
  EXPECT_EQ(acks.size(), 3u);
}

TEST_F(SessionTest, TheFirstMessageSetsAnUnknownClock) {
  Session fresh(key_, kSalt);
  fresh.send(request_body(1));
  ASSERT_TRUE(fresh.next_packet(now_).has_value());
  // The server runs 2000 s ahead; without a known offset its time is believed.
  const auto events =
      fresh.on_packet(peer_.seal_message(fresh, peer_.msg_id_at(now_ + 2000s), 1, kUpdate), now_);
  EXPECT_EQ(events.size(), 1u);
  fresh.send(request_body(2));
  const ClientPacket packet = peer_.open_packet(*fresh.next_packet(now_));
  EXPECT_NEAR(static_cast<double>(packet.messages.front().msg_id >> 32), 1'700'002'000.0, 1.0);
}

struct Tampered {
  std::string name;
  std::function<PacketBytes(testing::TestPeer&, Session&, Clock::time_point)> make;
  std::string cause;
};

TEST_F(SessionTest, RefusesPacketsNotMadeForThisSession) {
  const crypto::AuthKey other_key = testing::random_auth_key();
  const std::vector<Tampered> cases = {
      {"msg_key changed",
       [](testing::TestPeer& peer, Session& session, Clock::time_point now) {
         PacketBytes packet = peer.seal_message(session, peer.msg_id_at(now), 1, kUpdate);
         packet[12] ^= 0x04;
         return packet;
       },
       "Encrypted message failed its integrity check"},
      {"auth_key_id changed",
       [](testing::TestPeer& peer, Session& session, Clock::time_point now) {
         PacketBytes packet = peer.seal_message(session, peer.msg_id_at(now), 1, kUpdate);
         packet[0] ^= 0x04;
         return packet;
       },
       "Encrypted message was made with another authorization key"},
      {"another key",
       [&other_key](testing::TestPeer& peer, Session& session, Clock::time_point now) {
         testing::TestPeer stranger(other_key);
         return stranger.seal_message(session, peer.msg_id_at(now), 1, kUpdate);
       },
       "Encrypted message was made with another authorization key"},
      {"another session",
       [this](testing::TestPeer& peer, Session&, Clock::time_point now) {
         Session other(key_, kSalt, 0ns);
         return peer.seal_message(other, peer.msg_id_at(now), 1, kUpdate);
       },
       "Encrypted message belongs to another session"},
      {"even msg_id",
       [](testing::TestPeer& peer, Session& session, Clock::time_point now) {
         return peer.seal_message(session, peer.msg_id_at(now) + 1, 1, kUpdate);
       },
       "Server message has an even msg_id"},
  };
  for (const Tampered& tampered : cases) {
    try {
      session_.on_packet(tampered.make(peer_, session_, now_), now_);
      ADD_FAILURE() << tampered.name << ": accepted";
    } catch (const Error& error) {
      ASSERT_EQ(error.chain().size(), 2u) << tampered.name;
      EXPECT_EQ(error.chain()[0], "Cannot read a packet from Telegram");
      EXPECT_EQ(error.chain()[1], tampered.cause) << tampered.name;
    }
  }
}

TEST_F(SessionTest, ReconnectSendsEveryUnansweredRequestAgainWrappedFirst) {
  const Bytes prefix = {0xAA, 0xBB, 0xCC, 0xDD};
  session_.set_first_request_wrapper([&prefix](ByteView request) {
    Bytes wrapped = prefix;
    wrapped.insert(wrapped.end(), request.begin(), request.end());
    return wrapped;
  });
  const RequestId first = session_.send(request_body(1));
  const RequestId second = session_.send(request_body(2));
  const RequestId third = session_.send(request_body(3));
  const ClientPacket packet = sent();
  ASSERT_EQ(packet.messages.size(), 3u);
  EXPECT_EQ(packet.messages[0].body,
            (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44, 1, 0, 0, 0}));
  EXPECT_EQ(packet.messages[1].body, request_body(2));
  deliver(testing::rpc_result_body(packet.messages[1].msg_id, result_body(2)));

  session_.reset_for_new_connection();
  const ClientPacket again = sent();
  ASSERT_EQ(again.messages.size(), 3u);  // two requests and the acknowledgement
  EXPECT_EQ(again.session_id, packet.session_id);
  EXPECT_EQ(again.messages[0].body.size(), 12u);  // wrapped again on the new connection
  EXPECT_EQ(again.messages[1].body, request_body(3));
  EXPECT_GT(again.messages[0].msg_id, packet.outer.msg_id);

  auto events = deliver(testing::rpc_result_body(again.messages[0].msg_id, result_body(1)));
  const auto late = deliver(testing::rpc_result_body(packet.messages[2].msg_id, result_body(3)));
  events.insert(events.end(), late.begin(), late.end());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<Answered>(events[0]).request, first);
  // An answer to the earlier msg_id still counts; the resent copy's answer is then dropped.
  EXPECT_EQ(std::get<Answered>(events[1]).request, third);
  EXPECT_TRUE(deliver(testing::rpc_result_body(again.messages[1].msg_id, result_body(3))).empty());
  EXPECT_NE(second, third);
}

TEST_F(SessionTest, NewSessionNoticeTakesItsSaltAndResendsWhatItMissed) {
  const RequestId early = session_.send(request_body(1));
  const ClientPacket first_packet = sent();
  now_ += 1s;
  session_.send(request_body(2));
  const ClientPacket second_packet = sent();

  mt::new_session_created created;
  created.first_msg_id = second_packet.outer.msg_id;
  created.unique_id = 5;
  created.server_salt = 4242;
  EXPECT_TRUE(deliver(boxed(created)).empty());
  EXPECT_EQ(session_.server_salt(), 4242);
  const ClientPacket again = sent();
  EXPECT_EQ(again.salt, 4242);
  ASSERT_EQ(again.messages.size(), 2u);  // the missed request and the acknowledgement
  EXPECT_EQ(again.messages[0].body, request_body(1));
  const auto events = deliver(testing::rpc_result_body(again.messages[0].msg_id, result_body(1)));
  EXPECT_EQ(std::get<Answered>(events.at(0)).request, early);
  EXPECT_NE(first_packet.outer.msg_id, again.messages[0].msg_id);
}

TEST_F(SessionTest, NewSessionNamingAContainerResendsNothingItCarried) {
  session_.send(request_body(1));
  session_.send(request_body(2));
  const ClientPacket packet = sent();
  ASSERT_TRUE(packet.container);

  // The server names the container, whose id is above those of the requests inside.
  mt::new_session_created created;
  created.first_msg_id = packet.outer.msg_id;
  created.unique_id = 6;
  created.server_salt = 4243;
  EXPECT_TRUE(deliver(boxed(created)).empty());
  EXPECT_EQ(session_.server_salt(), 4243);
  EXPECT_FALSE(session_.next_packet(now_).has_value());
}

TEST_F(SessionTest, PingKeepsTheConnectionAndItsPongIsSwallowed) {
  session_.ping(99, 75);
  const ClientPacket packet = sent();
  tl::Reader reader(packet.outer.body);
  ASSERT_EQ(reader.read_u32(), mt::ping_delay_disconnect::kId);
  EXPECT_EQ(reader.read_i64(), 99);
  EXPECT_EQ(reader.read_i32(), 75);
  EXPECT_EQ(packet.outer.seqno % 2, 1);

  mt::pong pong;
  pong.msg_id = packet.outer.msg_id;
  pong.ping_id = 99;
  EXPECT_TRUE(deliver(boxed(pong)).empty());
}

TEST_F(SessionTest, DetailedInfoGetsItsAnswerAcknowledged) {
  mt::msg_new_detailed_info info;
  info.answer_msg_id = peer_.msg_id_at(now_ - 10s);
  info.bytes = 100;
  deliver(boxed(info), 2);
  now_ += Session::kAckDelay;
  EXPECT_EQ(acked_ids(sent()), std::vector<std::int64_t>{info.answer_msg_id});
}

TEST_F(SessionTest, CancelledRequestIsNeitherResentNorReported) {
  const RequestId id = session_.send(request_body(1));
  const ClientPacket packet = sent();
  session_.cancel(id);
  EXPECT_EQ(session_.pending_requests(), 0u);
  EXPECT_TRUE(deliver(testing::rpc_result_body(packet.outer.msg_id, result_body(1))).empty());
  session_.reset_for_new_connection();
  now_ += Session::kAckDelay;
  const ClientPacket after = sent();
  EXPECT_EQ(after.messages.size(), 1u);  // the acknowledgement only
}

}  // namespace
}  // namespace mtproto::session
