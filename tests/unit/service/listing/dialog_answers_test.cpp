#include "service/listing/dialog_answers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/Folder.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/messages_Dialogs.h"
#include "service/listing/main_list_answer.h"
#include "service/listing/peer_cache.h"
#include "support/temp_dir.h"
#include "support/tl_builders.h"

namespace service::dialog_answers_test {
namespace {

namespace tl = mtproto::tl;
namespace store = mtproto::store;
using test_support::basic_group;
using test_support::peer_channel;
using test_support::peer_chat;
using test_support::peer_user;

tl::Ptr<tl::User> user(std::int64_t id, std::optional<std::int64_t> hash, std::string name,
                       bool min = false) {
  auto object = tl::make<tl::user>();
  object->id = id;
  object->access_hash = hash;
  object->first_name = std::move(name);
  object->min = min;
  return object;
}

tl::Ptr<tl::Chat> channel(std::int64_t id, std::int64_t hash, std::string title, bool min = false) {
  auto object = tl::make<tl::channel>();
  object->id = id;
  object->access_hash = hash;
  object->title = std::move(title);
  object->megagroup = true;
  object->min = min;
  return object;
}

tl::Ptr<tl::Dialog> dialog(tl::Ptr<tl::Peer> peer, std::int32_t top, std::int32_t unread = 0) {
  auto object = tl::make<tl::dialog>();
  object->peer = std::move(peer);
  object->top_message = top;
  object->unread_count = unread;
  return object;
}

tl::Ptr<tl::Dialog> archive_entry(tl::Ptr<tl::Peer> newest) {
  auto object = tl::make<tl::dialogFolder>();
  object->folder = tl::make<tl::folder>();
  object->peer = std::move(newest);
  return object;
}

tl::Ptr<tl::Message> message(tl::Ptr<tl::Peer> chat, std::int32_t id, std::int32_t date) {
  auto object = tl::make<tl::message>();
  object->peer_id = std::move(chat);
  object->id = id;
  object->date = date;
  return object;
}

tl::Ptr<tl::Message> empty_message(tl::Ptr<tl::Peer> chat, std::int32_t id) {
  auto object = tl::make<tl::messageEmpty>();
  object->peer_id = std::move(chat);
  object->id = id;
  return object;
}

class DialogAnswers : public ::testing::Test {
 protected:
  DialogAnswers() {
    std::ofstream(dir_ / "telegram.session").close();
    store_ = store::SessionStore::open(dir_ / "telegram.session");
  }

  std::string refusal(const DialogsAnswer& answer) {
    try {
      summarize_dialogs(*store_, answer, {}, OffsetTracking::Off);
    } catch (const mtproto::Error& error) {
      return error.joined();
    }
    return "";
  }

  test_support::TempDir dir_;
  std::shared_ptr<store::SessionStore> store_;
};

TEST_F(DialogAnswers, SummariesSkipFolderEntriesAndCarryUnreadCounts) {
  DialogsAnswer answer;
  answer.dialogs = {dialog(peer_user(42), 5, 3), archive_entry(peer_channel(7)),
                    dialog(peer_chat(9), 6), dialog(peer_channel(7), 8, 1)};
  answer.users = {user(42, 420, "Ann")};
  answer.chats = {basic_group(9, "Team"), channel(7, 70, "Makers")};
  const SummarizedDialogs result =
      summarize_dialogs(*store_, answer, DialogOffset{}, OffsetTracking::Off);
  const std::vector<models::ChatSummary> expected = {
      {"user:42", "Ann", {}, "user", 3},
      {"chat:9", "Team", {}, "group", 0},
      {"channel:7", "Makers", {}, "group", 1},
  };
  EXPECT_EQ(result.summaries, expected);
  EXPECT_EQ(result.offset, DialogOffset{});
}

TEST_F(DialogAnswers, TrackingFollowsTheLastDialogAndSkipsPinnedOnes) {
  DialogOffset offset;
  offset.pinned_loaded = true;
  offset.pinned_ids = {"user:42"};
  offset.date = 1700000900;
  offset.message = 77;

  DialogsAnswer answer;
  answer.dialogs = {dialog(peer_channel(7), 8), dialog(peer_user(42), 5)};
  answer.users = {user(42, 420, "Ann")};
  answer.chats = {channel(7, 70, "Makers")};
  // Message 5 of another chat and an empty message 5 of this chat are not its top message.
  answer.messages = {message(peer_channel(7), 8, 1700000800), message(peer_user(43), 5, 1),
                     empty_message(peer_user(42), 5)};
  const SummarizedDialogs result = summarize_dialogs(*store_, answer, offset, OffsetTracking::On);
  ASSERT_EQ(result.summaries.size(), 1u);
  EXPECT_EQ(result.summaries[0].id, "channel:7");
  // The pinned user is the last dialog: the offset moves to it but keeps the channel's date and
  // message, since the user's top message is not in the answer.
  EXPECT_EQ(result.offset.chat, "user:42");
  EXPECT_EQ(result.offset.access_hash, 420);
  EXPECT_EQ(result.offset.date, 1700000800);
  EXPECT_EQ(result.offset.message, 8);
  EXPECT_EQ(result.offset.pinned_ids, offset.pinned_ids);

  // Without dialogs the offset stays where it was.
  EXPECT_EQ(summarize_dialogs(*store_, {}, offset, OffsetTracking::On).offset, offset);
}

TEST_F(DialogAnswers, MissingPeerOrAccessIsRefused) {
  DialogsAnswer no_peer;
  no_peer.dialogs = {dialog(peer_user(42), 5)};
  EXPECT_EQ(refusal(no_peer), "Telegram omitted peer information for user:42");

  DialogsAnswer no_hash;
  no_hash.dialogs = {dialog(peer_user(42), 5)};
  no_hash.users = {user(42, std::nullopt, "Ann")};
  EXPECT_EQ(refusal(no_hash), "Telegram omitted chat access information");

  // A min object's hash is not used, and none was cached before.
  DialogsAnswer min_only;
  min_only.dialogs = {dialog(peer_channel(7), 8)};
  min_only.chats = {channel(7, 70, "Makers", true)};
  EXPECT_EQ(refusal(min_only), "Telegram omitted chat access information");
}

TEST_F(DialogAnswers, PeersGoIntoTheCacheAndMinRecordsNeverReplaceAHash) {
  DialogsAnswer full;
  full.users = {user(42, 420, "Ann")};
  full.chats = {channel(7, 70, "Makers"), basic_group(9, "Team")};
  summarize_dialogs(*store_, full, {}, OffsetTracking::Off);

  DialogsAnswer later;
  later.dialogs = {dialog(peer_user(42), 5), dialog(peer_channel(7), 8)};
  later.users = {user(42, 999, "Ann", true), user(43, 430, "Bob", true),
                 user(44, std::nullopt, "Cy")};
  later.chats = {channel(7, 999, "Makers", true)};
  DialogOffset offset;
  offset.pinned_loaded = true;
  const SummarizedDialogs result = summarize_dialogs(*store_, later, offset, OffsetTracking::On);
  // The min objects still name their chats; their access comes from the cache.
  EXPECT_EQ(result.summaries.size(), 2u);
  EXPECT_EQ(result.offset.access_hash, 70);

  EXPECT_EQ(store_->peer(42), (store::PeerInfo{42, 420, std::nullopt}));
  EXPECT_EQ(store_->peer(-1000000000007),
            (store::PeerInfo{-1000000000007, 70, store::subtype::Supergroup}));
  EXPECT_EQ(store_->peer(-9), (store::PeerInfo{-9, 0, std::nullopt}));
  // A min record only makes a peer known, without a hash.
  EXPECT_EQ(store_->peer(43), (store::PeerInfo{43, std::nullopt, std::nullopt}));
  EXPECT_EQ(cached_access(*store_, 43), std::nullopt);
  EXPECT_EQ(cached_access(*store_, -9), (ChatAccess{-9, 0}));
  EXPECT_EQ(cached_access(*store_, 42), (ChatAccess{42, 420}));
  EXPECT_EQ(cached_access(*store_, 44), std::nullopt);
}

TEST(DedupChats, KeepsTheFirstOccurrence) {
  std::vector<models::ChatSummary> chats = {{"user:1", "A", {}, "user", 1},
                                            {"user:2", "B", {}, "user", 0},
                                            {"user:1", "A again", {}, "user", 0}};
  dedup_chats(chats);
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_EQ(chats[0].name, "A");
  EXPECT_EQ(chats[1].id, "user:2");
}

TEST(AfterPinned, MarksLoadedWithTheIdsAndKeepsTheRest) {
  const DialogOffset offset{false, {"user:9"}, 10, 11, "chat:3", 0};
  const DialogOffset next =
      after_pinned(offset, {{"user:1", "A", {}, "user", 0}, {"channel:2", "B", {}, "channel", 0}});
  EXPECT_EQ(next, (DialogOffset{true, {"user:1", "channel:2"}, 10, 11, "chat:3", 0}));
}

TEST(MainListAnswer, ExhaustedByWholeListOrShortSlice) {
  auto whole = tl::make<tl::messages_dialogs>();
  whole->dialogs = {dialog(peer_user(1), 1)};
  EXPECT_TRUE(read_main_list_answer(whole, 100).exhausted);

  auto slice = tl::make<tl::messages_dialogsSlice>();
  slice->count = 500;
  slice->dialogs = {dialog(peer_user(1), 1), dialog(peer_user(2), 2)};
  EXPECT_FALSE(read_main_list_answer(slice, 2).exhausted);
  EXPECT_TRUE(read_main_list_answer(slice, 3).exhausted);
  EXPECT_EQ(read_main_list_answer(slice, 2).answer.dialogs.size(), 2u);

  auto not_modified = tl::make<tl::messages_dialogsNotModified>();
  try {
    read_main_list_answer(not_modified, 100);
    FAIL() << "a not-modified answer was accepted";
  } catch (const mtproto::Error& error) {
    EXPECT_STREQ(error.what(), "Telegram returned an unexpected dialog cache response");
  }
}

TEST(CheckProgress, RefusesAnOffsetThatDidNotMoveUnlessTheListEnded) {
  const DialogOffset before{true, {}, 100, 5, "user:1", 7};
  DialogOffset same = before;
  same.access_hash = 8;  // the hash alone is no progress
  EXPECT_THROW(check_progress(before, same, false), mtproto::Error);
  EXPECT_NO_THROW(check_progress(before, same, true));
  for (DialogOffset moved :
       {DialogOffset{true, {}, 99, 5, "user:1", 7}, DialogOffset{true, {}, 100, 4, "user:1", 7},
        DialogOffset{true, {}, 100, 5, "user:2", 7},
        DialogOffset{true, {}, 100, 5, std::nullopt, 7}}) {
    EXPECT_NO_THROW(check_progress(before, moved, false));
  }
  try {
    check_progress({}, {}, false);
    FAIL() << "a page that moved nothing was accepted";
  } catch (const mtproto::Error& error) {
    EXPECT_STREQ(error.what(), "Telegram dialog pagination made no progress; retry without cursor");
  }
}

}  // namespace
}  // namespace service::dialog_answers_test
