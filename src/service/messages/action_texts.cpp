#include "service/messages/action_texts.h"

#include "text/characters.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::size_t kTitleCharacters = 256;

std::string with_title(std::string_view prefix, const std::string& title) {
  return std::string(prefix) + text::first_characters(title, kTitleCharacters);
}

}  // namespace

std::string action_text(const tl::MessageAction& action) {
  switch (action.tl_id()) {
    case tl::messageActionChatCreate::kId:
      return with_title("Group created: ",
                        static_cast<const tl::messageActionChatCreate&>(action).title);
    case tl::messageActionChatEditTitle::kId:
      return with_title("Chat renamed: ",
                        static_cast<const tl::messageActionChatEditTitle&>(action).title);
    case tl::messageActionChatEditPhoto::kId:
      return "Chat photo changed";
    case tl::messageActionChatDeletePhoto::kId:
      return "Chat photo removed";
    case tl::messageActionChatAddUser::kId:
      return "Members added";
    case tl::messageActionChatDeleteUser::kId:
      return "Member left or was removed";
    case tl::messageActionChatJoinedByLink::kId:
    case tl::messageActionChatJoinedByRequest::kId:
      return "Member joined";
    case tl::messageActionChannelCreate::kId:
      return with_title("Channel created: ",
                        static_cast<const tl::messageActionChannelCreate&>(action).title);
    case tl::messageActionChatMigrateTo::kId:
    case tl::messageActionChannelMigrateFrom::kId:
      return "Group migrated";
    case tl::messageActionPinMessage::kId:
      return "Message pinned";
    case tl::messageActionHistoryClear::kId:
      return "History cleared";
    case tl::messageActionPhoneCall::kId:
      return "Phone call";
    case tl::messageActionGroupCall::kId:
    case tl::messageActionGroupCallScheduled::kId:
      return "Group call";
    default:
      return "Telegram service event";
  }
}

std::optional<std::string> media_text(const tl::MessageMedia& media) {
  switch (media.tl_id()) {
    case tl::messageMediaEmpty::kId:
    case tl::messageMediaPhoto::kId:
    case tl::messageMediaDocument::kId:
      return std::nullopt;
    case tl::messageMediaGeo::kId:
      return "Shared location";
    case tl::messageMediaContact::kId:
      return "Shared contact";
    case tl::messageMediaWebPage::kId:
      return "Web page preview";
    case tl::messageMediaVenue::kId:
      return "Shared venue";
    case tl::messageMediaGeoLive::kId:
      return "Live location";
    case tl::messageMediaPoll::kId:
      return "Poll";
    case tl::messageMediaDice::kId:
      return "Dice or animated emoji";
    default:
      return "Unsupported Telegram media";
  }
}

}  // namespace service
