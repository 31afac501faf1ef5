// History answers as the iterator reads them, and where its next request starts.
#include <gtest/gtest.h>

#include <vector>

#include "mtproto/error.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "service/reading/history_iterator.h"
#include "support/tl_builders.h"

namespace service::history_answer_test {
namespace {

namespace tl = mtproto::tl;

tl::Ptr<tl::Message> message(std::int32_t id, std::int32_t date) {
  auto message = tl::make<tl::message>();
  message->id = id;
  message->date = date;
  message->peer_id = test_support::peer_user(42);
  return message;
}

tl::Ptr<tl::Message> placeholder(std::int32_t id) {
  auto message = tl::make<tl::messageEmpty>();
  message->id = id;
  return message;
}

std::vector<tl::Ptr<tl::Message>> messages(std::size_t count) {
  std::vector<tl::Ptr<tl::Message>> list;
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back(message(static_cast<std::int32_t>(1000 - i), 1700000000));
  }
  return list;
}

TEST(ReadHistoryAnswer, TheLastBatchIsTheWholeHistoryOrAShortOne) {
  auto whole = tl::make<tl::messages_messages>();
  whole->messages = messages(100);
  auto full_slice = tl::make<tl::messages_messagesSlice>();
  full_slice->messages = messages(100);
  full_slice->count = 5000;
  auto short_slice = tl::make<tl::messages_messagesSlice>();
  short_slice->messages = messages(99);
  auto full_channel = tl::make<tl::messages_channelMessages>();
  full_channel->messages = messages(100);
  auto short_channel = tl::make<tl::messages_channelMessages>();
  short_channel->messages = messages(3);
  auto empty_slice = tl::make<tl::messages_messagesSlice>();
  const struct {
    const tl::messages_Messages& answer;
    std::size_t size;
    bool last;
  } cases[] = {
      {*whole, 100, true},         {*full_slice, 100, false}, {*short_slice, 99, true},
      {*full_channel, 100, false}, {*short_channel, 3, true}, {*empty_slice, 0, true},
  };
  for (const auto& c : cases) {
    const HistoryBatch batch = read_history_answer(c.answer, 100);
    EXPECT_EQ(batch.messages.size(), c.size);
    EXPECT_EQ(batch.last, c.last) << c.size;
  }
}

TEST(ReadHistoryAnswer, MessagesShareTheUsersOfTheirAnswer) {
  auto slice = tl::make<tl::messages_messagesSlice>();
  slice->messages = messages(2);
  slice->users = {test_support::user(42, "Bob")};
  const HistoryBatch batch = read_history_answer(*slice, 100);
  ASSERT_EQ(batch.messages.size(), 2u);
  EXPECT_EQ(batch.messages[0].peers, batch.messages[1].peers);
  EXPECT_NE(batch.messages[0].peers->find(42), nullptr);
}

TEST(ReadHistoryAnswer, AnAnswerWithoutMessagesIsRefused) {
  auto not_modified = tl::make<tl::messages_messagesNotModified>();
  try {
    read_history_answer(*not_modified, 100);
    FAIL() << "the answer was read";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Telegram sent an unexpected message history answer");
  }
}

TEST(HistoryOffset, FollowsTheLastMessageWithAnIdAndSkipsPlaceholdersWithout) {
  const struct {
    std::vector<tl::Ptr<tl::Message>> delivered;
    HistoryOffset expected;
  } cases[] = {
      {{message(10, 1700000100), message(9, 1700000000)}, {9, 1700000000, 0}},
      {{message(10, 1700000100), placeholder(0), placeholder(0)}, {10, 1700000100, 2}},
      {{message(10, 1700000100), placeholder(8)}, {8, 0, 0}},
      {{placeholder(0)}, {50, 1600000000, 1}},
  };
  for (const auto& c : cases) {
    HistoryOffset offset{50, 1600000000, 0};
    for (const auto& message : c.delivered) offset.advance(*message);
    EXPECT_EQ(offset, c.expected);
  }
}

}  // namespace
}  // namespace service::history_answer_test
