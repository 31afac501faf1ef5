#include "service/messages/message_from_tl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/tl/api/InputStickerSet.h"
#include "mtproto/tl/api/MessageAction.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/MessageReplyHeader.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "service/media/asset_ref.h"
#include "service/messages/timestamps.h"
#include "support/tl_builders.h"

namespace service {
namespace {

namespace tl = mtproto::tl;

using test_support::peer_channel;
using test_support::peer_chat;
using test_support::peer_user;

tl::Ptr<tl::message> text_message(tl::Ptr<tl::Peer> peer, tl::Ptr<tl::Peer> from, bool out,
                                  std::string text = "hello") {
  auto message = tl::make<tl::message>();
  message->id = 10;
  message->date = 1700000000;
  message->peer_id = std::move(peer);
  message->from_id = std::move(from);
  message->out = out;
  message->message = std::move(text);
  return message;
}

tl::Ptr<tl::messageService> service_message(tl::Ptr<tl::MessageAction> action,
                                            tl::Ptr<tl::Peer> peer = peer_chat(5),
                                            tl::Ptr<tl::Peer> from = peer_user(42)) {
  auto message = tl::make<tl::messageService>();
  message->id = 11;
  message->date = 1700000100;
  message->peer_id = std::move(peer);
  message->from_id = std::move(from);
  message->action = std::move(action);
  return message;
}

// Users and chats of one history answer.
PeerMap answer_peers() {
  return PeerMap(
      {test_support::user(42, "Alice", "Liddell", "alice"), test_support::user(43, "Bob")},
      {test_support::channel(77, "News", "news", /*broadcast=*/true),
       test_support::basic_group(5, "Team")});
}

std::optional<models::SenderSummary> sender_of(const tl::Message& message) {
  return message_record("chat:5", message, answer_peers()).sender;
}

models::SenderSummary named(std::string id, std::optional<std::string> name = std::nullopt,
                            std::optional<std::string> username = std::nullopt) {
  return {std::move(id), std::move(name), std::move(username)};
}

TEST(MessageRecordSender, FollowsFromIdThenTheChatKind) {
  auto empty_private = tl::make<tl::messageEmpty>();
  empty_private->peer_id = peer_user(42);
  auto empty_group = tl::make<tl::messageEmpty>();
  empty_group->peer_id = peer_chat(5);
  auto empty_without_peer = tl::make<tl::messageEmpty>();
  const struct {
    const char* name;
    tl::Ptr<tl::Message> message;
    std::optional<models::SenderSummary> expected;
  } cases[] = {
      {"outgoing private message: the signed-in user", text_message(peer_user(42), nullptr, true),
       named("user:1099511627776")},
      {"incoming private message: the chat's user", text_message(peer_user(42), nullptr, false),
       named("user:42", "Alice Liddell", "alice")},
      {"incoming from a user the answer did not carry", text_message(peer_user(99), nullptr, false),
       named("user:99")},
      {"user without last name or username", text_message(peer_user(43), nullptr, false),
       named("user:43", "Bob")},
      {"from_id wins over out", text_message(peer_user(43), peer_user(42), true),
       named("user:42", "Alice Liddell", "alice")},
      {"group member", text_message(peer_chat(5), peer_user(43), false), named("user:43", "Bob")},
      {"channel post", text_message(peer_channel(77), nullptr, false), std::nullopt},
      {"outgoing channel post", text_message(peer_channel(77), nullptr, true), std::nullopt},
      {"anonymous group admin", text_message(peer_chat(5), nullptr, true), std::nullopt},
      {"posted as a channel", text_message(peer_channel(1), peer_channel(77), false),
       named("channel:77", "News", "news")},
      {"group as sender", text_message(peer_chat(5), peer_chat(5), false), named("chat:5", "Team")},
      {"service message in a private chat",
       service_message(tl::make<tl::messageActionHistoryClear>(), peer_user(42), nullptr),
       named("user:42", "Alice Liddell", "alice")},
      {"service message in a channel",
       service_message(tl::make<tl::messageActionChannelCreate>(), peer_channel(77), nullptr),
       std::nullopt},
      {"empty message in a private chat", empty_private,
       named("user:42", "Alice Liddell", "alice")},
      {"empty message in a group", empty_group, std::nullopt},
      {"empty message without a peer", empty_without_peer, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sender_of(*c.message), c.expected) << c.name;
  }
}

TEST(MessageRecordSender, AnOutgoingServiceMessageInAPrivateChatIsTheSignedInUser) {
  auto message = service_message(tl::make<tl::messageActionPinMessage>(), peer_user(42), nullptr);
  message->out = true;
  EXPECT_EQ(sender_of(*message), named("user:1099511627776"));
}

TEST(MessageRecordSender, ASenderIdThatNamesNoChatFailsTheRecord) {
  const auto message = text_message(peer_chat(5), peer_user(0), false);
  EXPECT_THROW(message_record("chat:5", *message, answer_peers()), mtproto::Error);
}

TEST(Timestamps, WholeSecondsInUtc) {
  const struct {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {1700000000, "2023-11-14T22:13:20Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {std::numeric_limits<std::int32_t>::max(), "2038-01-19T03:14:07Z"},
      {std::numeric_limits<std::int32_t>::min(), "1901-12-13T20:45:52Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339_utc(c.seconds), c.text) << c.seconds;
  }
}

TEST(MessageRecord, OrdinaryMessageFields) {
  auto message = text_message(peer_user(42), nullptr, true, "see *this*");
  message->edit_date = 1700000500;
  message->grouped_id = -42;
  auto reply = tl::make<tl::messageReplyHeader>();
  reply->reply_to_msg_id = 7;
  reply->reply_to_peer_id = peer_channel(77);
  reply->quote = true;
  reply->quote_text = "quoted";
  message->reply_to = reply;

  models::MessageRecord expected;
  expected.id = 10;
  expected.date = "2023-11-14T22:13:20Z";
  expected.sender = named("user:1099511627776");
  expected.outgoing = true;
  expected.text = "see *this*";
  expected.reply_to_message_id = 7;
  expected.edited_at = "2023-11-14T22:21:40Z";
  expected.grouped_id = "-42";
  EXPECT_EQ(message_record("user:42", *message, answer_peers()), expected);
}

TEST(MessageRecord, GroupedIdKeepsAllDigits) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {9007199254740993, "9007199254740993"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {0, "0"},
  };
  for (const auto& c : cases) {
    auto message = text_message(peer_user(42), nullptr, false);
    message->grouped_id = c.value;
    EXPECT_EQ(message_record("user:42", *message, {}).grouped_id, c.text);
  }
}

TEST(MessageRecord, OnlyAMessageReplyHeaderWithAnIdCounts) {
  auto story = tl::make<tl::messageReplyStoryHeader>();
  story->peer = peer_user(42);
  story->story_id = 3;
  auto without_id = tl::make<tl::messageReplyHeader>();
  without_id->reply_to_top_id = 4;
  auto with_id = tl::make<tl::messageReplyHeader>();
  with_id->reply_to_msg_id = 5;
  with_id->forum_topic = true;
  with_id->reply_to_top_id = 4;
  const struct {
    tl::Ptr<tl::MessageReplyHeader> header;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {nullptr, std::nullopt}, {story, std::nullopt}, {without_id, std::nullopt}, {with_id, 5}};
  for (const auto& c : cases) {
    auto message = text_message(peer_user(42), nullptr, false);
    message->reply_to = c.header;
    EXPECT_EQ(message_record("user:42", *message, {}).reply_to_message_id, c.expected);
    auto service = service_message(tl::make<tl::messageActionPinMessage>());
    service->reply_to = c.header;
    EXPECT_EQ(message_record("chat:5", *service, {}).reply_to_message_id, c.expected);
  }
}

TEST(MessageRecord, EmptyMessageHasOnlyItsIdAndSender) {
  auto message = tl::make<tl::messageEmpty>();
  message->id = 3;
  message->peer_id = peer_user(43);
  models::MessageRecord expected;
  expected.id = 3;
  expected.date = "1970-01-01T00:00:00Z";
  expected.sender = named("user:43", "Bob");
  EXPECT_EQ(message_record("user:43", *message, answer_peers()), expected);
}

TEST(MessageRecord, ServiceMessageFields) {
  auto message = service_message(tl::make<tl::messageActionChatDeletePhoto>());
  message->out = true;
  models::MessageRecord expected;
  expected.id = 11;
  expected.date = "2023-11-14T22:15:00Z";
  expected.sender = named("user:42", "Alice Liddell", "alice");
  expected.outgoing = true;
  expected.service_action = "Chat photo removed";
  EXPECT_EQ(message_record("chat:5", *message, answer_peers()), expected);
}

template <class Action>
tl::Ptr<tl::MessageAction> titled(std::string title) {
  auto action = tl::make<Action>();
  action->title = std::move(title);
  return action;
}

TEST(MessageRecord, ServiceActionTexts) {
  const struct {
    tl::Ptr<tl::MessageAction> action;
    const char* text;
  } cases[] = {
      {titled<tl::messageActionChatCreate>("Book club"), "Group created: Book club"},
      {titled<tl::messageActionChatEditTitle>("Book club 2"), "Chat renamed: Book club 2"},
      {titled<tl::messageActionChannelCreate>("News"), "Channel created: News"},
      {titled<tl::messageActionChatCreate>(""), "Group created: "},
      {tl::make<tl::messageActionChatEditPhoto>(), "Chat photo changed"},
      {tl::make<tl::messageActionChatDeletePhoto>(), "Chat photo removed"},
      {tl::make<tl::messageActionChatAddUser>(), "Members added"},
      {tl::make<tl::messageActionChatDeleteUser>(), "Member left or was removed"},
      {tl::make<tl::messageActionChatJoinedByLink>(), "Member joined"},
      {tl::make<tl::messageActionChatJoinedByRequest>(), "Member joined"},
      {tl::make<tl::messageActionChatMigrateTo>(), "Group migrated"},
      {titled<tl::messageActionChannelMigrateFrom>("Old"), "Group migrated"},
      {tl::make<tl::messageActionPinMessage>(), "Message pinned"},
      {tl::make<tl::messageActionHistoryClear>(), "History cleared"},
      {tl::make<tl::messageActionPhoneCall>(), "Phone call"},
      {tl::make<tl::messageActionGroupCall>(), "Group call"},
      {tl::make<tl::messageActionGroupCallScheduled>(), "Group call"},
      {tl::make<tl::messageActionEmpty>(), "Telegram service event"},
      {tl::make<tl::messageActionScreenshotTaken>(), "Telegram service event"},
      {tl::make<tl::messageActionContactSignUp>(), "Telegram service event"},
      {tl::make<tl::messageActionConferenceCall>(), "Telegram service event"},
      {nullptr, "Telegram service event"},
  };
  for (const auto& c : cases) {
    const auto record = message_record("chat:5", *service_message(c.action), {});
    EXPECT_EQ(record.service_action, c.text) << c.text;
    EXPECT_TRUE(record.media.empty());
    EXPECT_EQ(record.text, "");
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(MessageRecord, TitlesAreCutAfter256Characters) {
  const struct {
    const char* name;
    std::string title;
    std::string inserted;
  } cases[] = {
      {"ASCII", repeated("a", 300), repeated("a", 256)},
      {"exactly 256", repeated("b", 256), repeated("b", 256)},
      {"shorter", "short", "short"},
      {"two-byte letters", repeated("ж", 300), repeated("ж", 256)},
      {"mixed widths", "x" + repeated("€", 254) + "🚀🚀🚀", "x" + repeated("€", 254) + "🚀"},
      {"four-byte characters", repeated("🚀", 257), repeated("🚀", 256)},
      // Text from outside Telegram: each broken sequence becomes one replacement character.
      {"ill-formed bytes", "\xFF" + repeated("c", 300), "\xEF\xBF\xBD" + repeated("c", 255)},
  };
  for (const auto& c : cases) {
    const auto create = message_record(
        "chat:5", *service_message(titled<tl::messageActionChatCreate>(c.title)), {});
    EXPECT_EQ(create.service_action, "Group created: " + c.inserted) << c.name;
    const auto rename = message_record(
        "chat:5", *service_message(titled<tl::messageActionChatEditTitle>(c.title)), {});
    EXPECT_EQ(rename.service_action, "Chat renamed: " + c.inserted) << c.name;
    const auto channel = message_record(
        "channel:77", *service_message(titled<tl::messageActionChannelCreate>(c.title)), {});
    EXPECT_EQ(channel.service_action, "Channel created: " + c.inserted) << c.name;
  }
}

tl::Ptr<tl::MessageMedia> photo_media() {
  auto size = tl::make<tl::photoSize>();
  size->type = "x";
  size->w = 800;
  size->h = 600;
  size->size = 4096;
  auto photo = tl::make<tl::photo>();
  photo->id = 555;
  photo->sizes = {size};
  auto media = tl::make<tl::messageMediaPhoto>();
  media->photo = photo;
  return media;
}

tl::Ptr<tl::MessageMedia> document_media(bool with_sticker) {
  auto doc = tl::make<tl::document>();
  doc->id = 900;
  doc->mime_type = "image/webp";
  doc->size = 2048;
  auto name = tl::make<tl::documentAttributeFilename>();
  name->file_name = "sticker.webp";
  doc->attributes = {name};
  if (with_sticker) {
    auto sticker = tl::make<tl::documentAttributeSticker>();
    sticker->stickerset = tl::make<tl::inputStickerSetEmpty>();
    doc->attributes.push_back(sticker);
  }
  auto media = tl::make<tl::messageMediaDocument>();
  media->document = doc;
  return media;
}

TEST(MessageRecord, MediaKindsGiveAnAssetOrADescription) {
  const struct {
    const char* name;
    tl::Ptr<tl::MessageMedia> media;
    std::optional<std::string> service_action;
    std::optional<std::string> asset_kind;
  } cases[] = {
      {"none", nullptr, std::nullopt, std::nullopt},
      {"empty", tl::make<tl::messageMediaEmpty>(), std::nullopt, std::nullopt},
      {"photo", photo_media(), std::nullopt, "photo"},
      {"photo that is gone", tl::make<tl::messageMediaPhoto>(), std::nullopt, std::nullopt},
      {"document", document_media(false), std::nullopt, "document"},
      {"sticker", document_media(true), std::nullopt, "sticker"},
      {"document that is gone", tl::make<tl::messageMediaDocument>(), std::nullopt, std::nullopt},
      {"geo", tl::make<tl::messageMediaGeo>(), "Shared location", std::nullopt},
      {"contact", tl::make<tl::messageMediaContact>(), "Shared contact", std::nullopt},
      {"unsupported", tl::make<tl::messageMediaUnsupported>(), "Unsupported Telegram media",
       std::nullopt},
      {"web page", tl::make<tl::messageMediaWebPage>(), "Web page preview", std::nullopt},
      {"venue", tl::make<tl::messageMediaVenue>(), "Shared venue", std::nullopt},
      {"game", tl::make<tl::messageMediaGame>(), "Unsupported Telegram media", std::nullopt},
      {"invoice", tl::make<tl::messageMediaInvoice>(), "Unsupported Telegram media", std::nullopt},
      {"live location", tl::make<tl::messageMediaGeoLive>(), "Live location", std::nullopt},
      {"poll", tl::make<tl::messageMediaPoll>(), "Poll", std::nullopt},
      {"dice", tl::make<tl::messageMediaDice>(), "Dice or animated emoji", std::nullopt},
      {"story", tl::make<tl::messageMediaStory>(), "Unsupported Telegram media", std::nullopt},
      {"giveaway", tl::make<tl::messageMediaGiveaway>(), "Unsupported Telegram media",
       std::nullopt},
      {"giveaway results", tl::make<tl::messageMediaGiveawayResults>(),
       "Unsupported Telegram media", std::nullopt},
      {"paid media", tl::make<tl::messageMediaPaidMedia>(), "Unsupported Telegram media",
       std::nullopt},
      {"to-do list", tl::make<tl::messageMediaToDo>(), "Unsupported Telegram media", std::nullopt},
      {"video stream", tl::make<tl::messageMediaVideoStream>(), "Unsupported Telegram media",
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto message = text_message(peer_channel(77), nullptr, false, "caption");
    message->id = 31;
    message->media = c.media;
    const auto record = message_record("channel:77", *message, {});
    EXPECT_EQ(record.service_action, c.service_action) << c.name;
    EXPECT_EQ(record.text, "caption") << c.name;
    if (!c.asset_kind) {
      EXPECT_TRUE(record.media.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(record.media.size(), 1u) << c.name;
    EXPECT_EQ(record.media[0].kind, *c.asset_kind) << c.name;
    const auto ref = media::AssetRef::decode(record.media[0].asset_id);
    EXPECT_EQ(ref.chat, "channel:77") << c.name;
    EXPECT_EQ(ref.message, 31) << c.name;
  }
}

TEST(MessageRecord, PhotoAssetInFull) {
  auto message = text_message(peer_user(42), nullptr, false, "");
  message->media = photo_media();
  const auto record = message_record("user:42", *message, {});
  ASSERT_EQ(record.media.size(), 1u);
  models::MediaAsset expected;
  expected.asset_id = media::AssetRef{1, "user:42", 10, 555}.encode();
  expected.kind = "photo";
  expected.mime_type = "image/jpeg";
  expected.size_bytes = 4096;
  expected.width = 800;
  expected.height = 600;
  EXPECT_EQ(record.media[0], expected);
}

TEST(MessageRecord, TextFromOutsideTelegramIsRepaired) {
  auto message = text_message(peer_user(42), nullptr, false, "ok\xC3(\xED\xA0\x80");
  auto stranger = tl::make<tl::user>();
  stranger->id = 42;
  stranger->first_name = "Al\xFFice";
  stranger->last_name = "\x80";
  stranger->username = "a\xE2\x82";
  const auto record = message_record("user:42", *message, PeerMap({stranger}, {}));
  EXPECT_EQ(record.text, "ok\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(record.sender, named("user:42", "Al\xEF\xBF\xBDice \xEF\xBF\xBD", "a\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace service
