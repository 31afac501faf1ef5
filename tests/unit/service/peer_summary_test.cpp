#include "service/peer_summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "mtproto/error.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/User.h"

namespace service {
namespace {

namespace tl = mtproto::tl;

models::ChatSummary expected(std::string id, std::string name, std::optional<std::string> username,
                             std::string kind) {
  return models::ChatSummary{std::move(id), std::move(name), std::move(username), std::move(kind),
                             std::nullopt};
}

tl::Ptr<tl::User> user(std::int64_t id, std::optional<std::string> first,
                       std::optional<std::string> last, std::optional<std::string> username) {
  auto object = tl::make<tl::user>();
  object->id = id;
  object->first_name = std::move(first);
  object->last_name = std::move(last);
  object->username = std::move(username);
  return object;
}

tl::Ptr<tl::Chat> channel(std::int64_t id, bool broadcast, bool megagroup,
                          std::optional<std::string> username) {
  auto object = tl::make<tl::channel>();
  object->id = id;
  object->broadcast = broadcast;
  object->megagroup = megagroup;
  object->title = "Title";
  object->username = std::move(username);
  return object;
}

TEST(SummarizePeer, Users) {
  auto empty = tl::make<tl::userEmpty>();
  empty->id = 7;
  const struct {
    tl::Ptr<tl::User> user;
    models::ChatSummary summary;
  } cases[] = {
      {user(42, "Ada", "Lovelace", "ada"), expected("user:42", "Ada Lovelace", "ada", "user")},
      {user(42, std::nullopt, "Lovelace", std::nullopt),
       expected("user:42", " Lovelace", std::nullopt, "user")},
      {user(1099511627775, "Bob", "", std::nullopt),
       expected("user:1099511627775", "Bob", std::nullopt, "user")},
      {empty, expected("user:7", "", std::nullopt, "user")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summarize_peer(*c.user), c.summary) << c.summary.id;
  }
}

TEST(SummarizePeer, GroupsAndChannels) {
  auto basic = tl::make<tl::chat>();
  basic->id = 300;
  basic->title = "Family";
  auto empty = tl::make<tl::chatEmpty>();
  empty->id = 999999999999;
  auto forbidden = tl::make<tl::chatForbidden>();
  forbidden->id = 301;
  forbidden->title = "Old";
  auto forbidden_supergroup = tl::make<tl::channelForbidden>();
  forbidden_supergroup->id = 4002;
  forbidden_supergroup->megagroup = true;
  forbidden_supergroup->title = "Gone";
  auto forbidden_channel = tl::make<tl::channelForbidden>();
  forbidden_channel->id = 4003;
  forbidden_channel->broadcast = true;
  forbidden_channel->title = "Closed";
  const struct {
    tl::Ptr<tl::Chat> chat;
    models::ChatSummary summary;
  } cases[] = {
      {basic, expected("chat:300", "Family", std::nullopt, "group")},
      {empty, expected("chat:999999999999", "Unavailable chat", std::nullopt, "group")},
      {forbidden, expected("chat:301", "Old", std::nullopt, "group")},
      {channel(4000, true, false, "news"), expected("channel:4000", "Title", "news", "channel")},
      {channel(4001, false, true, "makers"), expected("channel:4001", "Title", "makers", "group")},
      // A gigagroup has neither flag and is still a group.
      {channel(4004, false, false, std::nullopt),
       expected("channel:4004", "Title", std::nullopt, "group")},
      {forbidden_supergroup, expected("channel:4002", "Gone", std::nullopt, "group")},
      {forbidden_channel, expected("channel:4003", "Closed", std::nullopt, "channel")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summarize_peer(*c.chat), c.summary) << c.summary.id;
  }
}

// IDs are outside data: one with no typed chat ID is an error, never a crash or a wrong kind.
TEST(SummarizePeer, IdsWithoutTypedFormAreErrors) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  auto group = [](std::int64_t id) {
    auto object = tl::make<tl::chat>();
    object->id = id;
    return tl::Ptr<tl::Chat>(object);
  };
  const tl::Ptr<tl::User> users[] = {user(0, "A", "", std::nullopt),
                                     user(-5, "A", "", std::nullopt),
                                     user(std::int64_t{1} << 41, "A", "", std::nullopt)};
  for (const auto& u : users) {
    EXPECT_THROW(summarize_peer(*u), mtproto::Error);
  }
  const tl::Ptr<tl::Chat> chats[] = {group(0),
                                     group(-3),
                                     group(kMin),
                                     group(1000000000000),
                                     channel(0, true, false, std::nullopt),
                                     channel(-1, true, false, std::nullopt),
                                     channel(kMax, true, false, std::nullopt),
                                     channel(kMin, false, true, std::nullopt)};
  for (const auto& c : chats) {
    EXPECT_THROW(summarize_peer(*c), mtproto::Error);
  }
}

}  // namespace
}  // namespace service
