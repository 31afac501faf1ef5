#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "mtproto/error.h"
#include "mtproto/tl/api/Folder.h"
#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/Peer.h"
#include "service/chat_state/read_receipt.h"
#include "service/chat_state/read_support.h"
#include "service/chat_state/unread_snapshot.h"
#include "service/resolve/find_dialog.h"
#include "support/tl_builders.h"

namespace service::chat_state_test {
namespace {

namespace tl = mtproto::tl;
using test_support::basic_group;
using test_support::peer_channel;
using test_support::peer_chat;
using test_support::peer_user;

constexpr std::string_view kTopics =
    "Reading forums, monoforums and topic bots is not supported yet: topic-specific read "
    "receipts are required";
constexpr std::string_view kNoMetadata =
    "Cannot verify chat read-receipt support; Telegram did not return full chat metadata";

tl::Ptr<tl::User> user(std::int64_t id, bool min = false, bool topics = false) {
  auto object = tl::make<tl::user>();
  object->id = id;
  object->access_hash = 1;
  object->bot = topics;
  object->bot_forum_view = topics;
  object->min = min;
  return object;
}

tl::Ptr<tl::Chat> channel(std::int64_t id, bool min = false, bool forum = false,
                          bool monoforum = false) {
  auto object = tl::make<tl::channel>();
  object->id = id;
  object->access_hash = 1;
  object->megagroup = true;
  object->min = min;
  object->forum = forum;
  object->monoforum = monoforum;
  return object;
}

tl::Ptr<tl::Chat> forbidden_channel(std::int64_t id) {
  auto object = tl::make<tl::channelForbidden>();
  object->id = id;
  return object;
}

tl::Ptr<tl::Chat> forbidden_group(std::int64_t id) {
  auto object = tl::make<tl::chatForbidden>();
  object->id = id;
  return object;
}

tl::Ptr<tl::User> empty_user(std::int64_t id) {
  auto object = tl::make<tl::userEmpty>();
  object->id = id;
  return object;
}

std::string support(std::int64_t marked_id, std::vector<tl::Ptr<tl::User>> users,
                    std::vector<tl::Ptr<tl::Chat>> chats) {
  try {
    ensure_supported_read_peer(marked_id, users, chats);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "supported";
}

constexpr std::int64_t kChannel7 = -1000000000007;

TEST(ReadSupport, FullRecordsDecideAndTopicChatsAreRefused) {
  const struct {
    const char* what;
    std::int64_t marked_id;
    std::vector<tl::Ptr<tl::User>> users;
    std::vector<tl::Ptr<tl::Chat>> chats;
    std::string_view expected;
  } cases[] = {
      {"user", 42, {user(41), user(42)}, {}, "supported"},
      {"ordinary bot", 42, {user(42)}, {}, "supported"},
      {"bot with topics", 42, {user(42, false, true)}, {}, kTopics},
      {"min user only", 42, {user(42, true)}, {}, kNoMetadata},
      {"min then full user", 42, {user(42, true), user(42)}, {}, "supported"},
      {"empty user", 42, {empty_user(42)}, {}, kNoMetadata},
      {"user missing", 42, {user(43)}, {channel(42)}, kNoMetadata},
      {"the signed-in user's reserved ID",
       std::int64_t{1} << 40,
       {user(std::int64_t{1} << 40)},
       {},
       "A concrete chat is required for a read receipt"},
      {"basic group", -9, {}, {basic_group(9, "Team")}, "supported"},
      {"forbidden basic group", -9, {}, {forbidden_group(9)}, kNoMetadata},
      {"supergroup", kChannel7, {}, {channel(7)}, "supported"},
      {"forum", kChannel7, {}, {channel(7, false, true)}, kTopics},
      {"monoforum", kChannel7, {}, {channel(7, false, false, true)}, kTopics},
      {"min channel", kChannel7, {}, {channel(7, true)}, kNoMetadata},
      {"forbidden channel", kChannel7, {}, {forbidden_channel(7)}, kNoMetadata},
      {"a basic group with the channel's number",
       kChannel7,
       {},
       {basic_group(7, "Team")},
       kNoMetadata},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(support(c.marked_id, c.users, c.chats), c.expected) << c.what;
  }
}

TEST(ReadHistoryRequest, ChannelsByInputChannelOthersByInputPeer) {
  const auto group = std::get<tl::messages_readHistory>(read_history_request(-9, 0, 30));
  const auto* chat = tl::as<tl::inputPeerChat>(group.peer);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chat_id, 9);
  EXPECT_EQ(group.max_id, 30);

  const auto private_chat = std::get<tl::messages_readHistory>(read_history_request(42, -5, 1));
  const auto* peer = tl::as<tl::inputPeerUser>(private_chat.peer);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->user_id, 42);
  EXPECT_EQ(peer->access_hash, -5);

  const auto supergroup =
      std::get<tl::channels_readHistory>(read_history_request(-1002147483649, 77, 12));
  const auto* channel = tl::as<tl::inputChannel>(supergroup.channel);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->channel_id, 1002147483649 - 1000000000000);
  EXPECT_EQ(channel->access_hash, 77);
  EXPECT_EQ(supergroup.max_id, 12);

  for (const std::int32_t bad : {0, -1}) {
    try {
      read_history_request(42, 1, bad);
      FAIL() << bad;
    } catch (const mtproto::Error& error) {
      EXPECT_STREQ(error.what(), "A read receipt requires a positive message ID");
    }
  }
}

tl::Ptr<tl::Dialog> dialog(tl::Ptr<tl::Peer> peer, std::int32_t read_inbox, std::int32_t top,
                           std::int32_t unread, bool mark = false) {
  auto object = tl::make<tl::dialog>();
  object->peer = std::move(peer);
  object->read_inbox_max_id = read_inbox;
  object->top_message = top;
  object->unread_count = unread;
  object->unread_mark = mark;
  return object;
}

TEST(FindDialog, MatchesKindAndNumberAndSkipsFolders) {
  auto folder = tl::make<tl::dialogFolder>();
  folder->folder = tl::make<tl::folder>();
  folder->peer = peer_user(7);
  const std::vector<tl::Ptr<tl::Dialog>> dialogs = {
      folder, dialog(peer_chat(7), 1, 1, 0), dialog(peer_channel(7), 2, 2, 0),
      dialog(peer_user(7), 3, 3, 0), dialog(peer_user(7), 4, 4, 0)};
  EXPECT_EQ(find_dialog(dialogs, 7)->read_inbox_max_id, 3);
  EXPECT_EQ(find_dialog(dialogs, -7)->read_inbox_max_id, 1);
  EXPECT_EQ(find_dialog(dialogs, kChannel7)->read_inbox_max_id, 2);
  EXPECT_EQ(find_dialog(dialogs, 8), nullptr);
  EXPECT_EQ(find_dialog(dialogs, -1000000000008), nullptr);
}

std::string snapshot(const tl::messages_peerDialogs& answer, std::int64_t marked_id) {
  try {
    const models::UnreadSnapshot s = unread_snapshot_of(answer, marked_id);
    return std::to_string(s.read_inbox_max_id) + "/" + std::to_string(s.top_message_id) + "/" +
           std::to_string(s.unread_count) + (s.unread_mark ? " marked" : "");
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

TEST(UnreadSnapshot, FromTheChatsDialogAfterTheSupportCheck) {
  tl::messages_peerDialogs answer;
  answer.users = {user(42)};
  answer.chats = {channel(7, false, true), basic_group(9, "Team")};
  answer.dialogs = {dialog(peer_user(42), 10, 15, 4, true), dialog(peer_channel(7), 1, 2, 1)};
  EXPECT_EQ(snapshot(answer, 42), "10/15/4 marked");
  // The forum is refused although its dialog is there.
  EXPECT_EQ(snapshot(answer, kChannel7), kTopics);
  EXPECT_EQ(snapshot(answer, -9),
            "Telegram did not return dialog state for this chat; use a chat from list_chats");

  for (const auto& bad : {dialog(peer_user(42), -1, 15, 4), dialog(peer_user(42), 10, -1, 4),
                          dialog(peer_user(42), 10, 15, -4)}) {
    answer.dialogs = {bad};
    EXPECT_EQ(snapshot(answer, 42), "Invalid Telegram unread state");
  }
}

}  // namespace
}  // namespace service::chat_state_test
