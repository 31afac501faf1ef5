// The peer cache: lookups by marked ID, the self row, and which writes may
// change a stored access hash.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mtproto/store/session_store.h"
#include "store_test_support.h"

namespace mtproto::store {
namespace {

class StorePeerTest : public testing::SessionFileTest {
 protected:
  void SetUp() override {
    SessionFileTest::SetUp();
    store_ = SessionStore::open(path_);
  }
  std::shared_ptr<SessionStore> store_;
};

TEST_F(StorePeerTest, LooksUpEachKindByMarkedId) {
  const std::vector<PeerInfo> peers = {
      {1099511627775, 11, std::nullopt},          // user
      {42, 12, subtype::Bot},                     // bot with the same number as a group
      {-42, 0, std::nullopt},                     // basic group: hash 0
      {-1000000000042, 13, subtype::Supergroup},  // supergroup with the same number
      {-1002147483649, 14, subtype::Broadcast},   // channel
      {-(1000000000000 + 3000000000000), std::nullopt, subtype::Gigagroup},
  };
  for (const auto& peer : peers) store_->put_peer(peer);
  for (const auto& peer : peers) EXPECT_EQ(store_->peer(peer.peer_id), peer);
  EXPECT_EQ(store_->peer(43), std::nullopt);
  EXPECT_EQ(store_->self(), std::nullopt);
}

// What the row holds after a stored row (or none) meets a second put.
TEST_F(StorePeerTest, AccessHashSurvivesWritesThatCarryNoUsableHash) {
  struct Case {
    const char* what;
    std::optional<PeerInfo> stored;
    PeerInfo put;
    PeerSource source;
    PeerInfo expected;
  };
  const Case cases[] = {
      {"full object replaces hash and subtype", PeerInfo{7, 100, std::nullopt},
       PeerInfo{7, 200, subtype::Bot}, PeerSource::Full, PeerInfo{7, 200, subtype::Bot}},
      {"full object without hash keeps the stored hash", PeerInfo{7, 100, subtype::Bot},
       PeerInfo{7, std::nullopt, std::nullopt}, PeerSource::Full, PeerInfo{7, 100, std::nullopt}},
      {"min object never overwrites", PeerInfo{7, 100, subtype::Bot},
       PeerInfo{7, 999, std::nullopt}, PeerSource::Min, PeerInfo{7, 100, subtype::Bot}},
      {"min object adds an unknown peer without its hash", std::nullopt,
       PeerInfo{7, 999, subtype::Bot}, PeerSource::Min, PeerInfo{7, std::nullopt, subtype::Bot}},
      {"min object leaves a hashless row alone", PeerInfo{7, std::nullopt, std::nullopt},
       PeerInfo{7, 999, subtype::Bot}, PeerSource::Min, PeerInfo{7, std::nullopt, std::nullopt}},
      {"a full object after a min one brings the hash", std::nullopt,
       PeerInfo{7, 300, std::nullopt}, PeerSource::Full, PeerInfo{7, 300, std::nullopt}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    sqlite3("DELETE FROM peer_info;");
    if (test.stored) store_->put_peer(*test.stored);
    store_->put_peer(test.put, test.source);
    EXPECT_EQ(store_->peer(7), test.expected);
  }
}

TEST_F(StorePeerTest, SelfRowIsFoundByItsBitAndStaysUnique) {
  store_->put_peer({500, 1, std::nullopt});
  store_->put_peer({600, 2, subtype::Self | subtype::Bot});
  EXPECT_EQ(store_->self(), (PeerInfo{600, 2, subtype::Self | subtype::Bot}));

  // Another account signs in on the same file: the old one loses only its self bit.
  store_->put_peer({700, 3, subtype::Self});
  EXPECT_EQ(store_->self(), (PeerInfo{700, 3, subtype::Self}));
  EXPECT_EQ(store_->peer(600), (PeerInfo{600, 2, subtype::Bot}));
  store_->put_peer({800, 4, subtype::Self});
  EXPECT_EQ(store_->peer(700), (PeerInfo{700, 3, std::nullopt}));
  EXPECT_EQ(sqlite3("SELECT count(*) FROM peer_info WHERE subtype & 1;"), "1\n");

  // Seeing the self user again as a plain object does not disturb the others.
  store_->put_peer({800, 4, subtype::Self});
  EXPECT_EQ(store_->self(), (PeerInfo{800, 4, subtype::Self}));
  EXPECT_EQ(store_->peer(500), (PeerInfo{500, 1, std::nullopt}));
}

TEST_F(StorePeerTest, ChannelSubtypesDoNotCountAsSelf) {
  store_->put_peer({-1000000000001, 1, subtype::Gigagroup});
  store_->put_peer({-1000000000002, 1, subtype::Supergroup});
  EXPECT_EQ(store_->self(), std::nullopt);
}

}  // namespace
}  // namespace mtproto::store
