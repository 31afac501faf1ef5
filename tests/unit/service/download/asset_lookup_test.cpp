#include "service/download/asset_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/GeoPoint.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/MessageAction.h"
#include "support/tl_builders.h"

namespace service {
namespace {

namespace tl = mtproto::tl;

tl::Ptr<tl::MessageMedia> document_media(std::int64_t id) {
  auto document = tl::make<tl::document>();
  document->id = id;
  document->mime_type = "application/pdf";
  document->size = 1000;
  auto media = tl::make<tl::messageMediaDocument>();
  media->document = document;
  return media;
}

tl::Ptr<tl::Message> message(std::int32_t id, tl::Ptr<tl::Peer> peer,
                             tl::Ptr<tl::MessageMedia> media) {
  auto built = tl::make<tl::message>();
  built->id = id;
  built->peer_id = std::move(peer);
  built->media = std::move(media);
  return built;
}

tl::Ptr<tl::messages_Messages> answer(std::vector<tl::Ptr<tl::Message>> messages) {
  auto built = tl::make<tl::messages_messages>();
  built->messages = std::move(messages);
  return built;
}

// The outcome of checking `found` against the asset (user:2000, message 3, document 6000).
std::string checked(const tl::Ptr<tl::messages_Messages>& found) {
  const media::AssetRef ref{1, "user:2000", 3, 6000};
  try {
    const CurrentAsset current = current_asset(*found, ref, ref.encode());
    return "asset " + current.asset.asset_id;
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

TEST(CurrentAsset, RefusesEveryMessageThatNoLongerHoldsTheAsset) {
  const media::AssetRef ref{1, "user:2000", 3, 6000};
  auto empty = tl::make<tl::messageEmpty>();
  empty->id = 3;
  auto service_message = tl::make<tl::messageService>();
  service_message->id = 3;
  service_message->peer_id = test_support::peer_user(2000);
  service_message->action = tl::make<tl::messageActionHistoryClear>();
  auto geo = tl::make<tl::messageMediaGeo>();
  geo->geo = tl::make<tl::geoPoint>();
  auto channel_answer = tl::make<tl::messages_channelMessages>();
  channel_answer->messages.push_back(
      message(3, test_support::peer_user(2000), document_media(6000)));

  const struct {
    const char* name;
    tl::Ptr<tl::messages_Messages> found;
    std::string outcome;
  } cases[] = {
      {"current", answer({message(3, test_support::peer_user(2000), document_media(6000))}),
       "asset " + ref.encode()},
      {"channel answer", channel_answer, "asset " + ref.encode()},
      {"placeholder", answer({empty}), "Asset message was deleted or is no longer accessible"},
      {"nothing", answer({}), "Asset message was deleted or is no longer accessible"},
      {"not modified", tl::make<tl::messages_messagesNotModified>(),
       "Asset message was deleted or is no longer accessible"},
      {"another message", answer({message(4, test_support::peer_user(2000), document_media(6000))}),
       "Asset message was deleted or is no longer accessible"},
      {"other chat", answer({message(3, test_support::peer_user(2001), document_media(6000))}),
       "Asset message does not belong to this chat"},
      {"same number, a group",
       answer({message(3, test_support::peer_chat(2000), document_media(6000))}),
       "Asset message does not belong to this chat"},
      {"no media", answer({message(3, test_support::peer_user(2000), nullptr)}),
       "Message no longer contains media"},
      {"service message", answer({service_message}), "Message no longer contains media"},
      {"location", answer({message(3, test_support::peer_user(2000), geo)}),
       "This media is not downloadable"},
      {"replaced document",
       answer({message(3, test_support::peer_user(2000), document_media(6001))}),
       "Message media changed; read the chat again for its new asset_id"},
  };
  for (const auto& c : cases) EXPECT_EQ(checked(c.found), c.outcome) << c.name;
}

}  // namespace
}  // namespace service
