// Several writes as one transaction, and calls from several threads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "store_test_support.h"

namespace mtproto::store {
namespace {

class StoreTransactionTest : public testing::SessionFileTest {
 protected:
  void SetUp() override {
    SessionFileTest::SetUp();
    store_ = SessionStore::open(path_);
  }
  std::shared_ptr<SessionStore> store_;
};

TEST_F(StoreTransactionTest, OtherReadersSeeTheWritesOnlyAfterCommit) {
  store_->transaction([&] {
    store_->set_home_dc(4);
    store_->put_peer({1, 2, subtype::Self});
    store_->set_update_state({1, 2, 3, 4});
    // Reads inside the transaction see its writes; another connection does not.
    EXPECT_EQ(store_->home_dc(), 4);
    EXPECT_EQ(sqlite3("SELECT count(*) FROM dc_home; SELECT count(*) FROM peer_info;"), "0\n0\n");
  });
  EXPECT_EQ(sqlite3("SELECT count(*) FROM dc_home; SELECT count(*) FROM peer_info;"), "1\n1\n");
}

TEST_F(StoreTransactionTest, ThrowingBodyLeavesNothingBehind) {
  store_->set_home_dc(2);
  EXPECT_THROW(store_->transaction([&] {
    store_->set_home_dc(4);
    store_->put_channel_state({-1000000000001, 5});
    throw std::runtime_error("answer rejected");
  }),
               std::runtime_error);
  EXPECT_EQ(store_->home_dc(), 2);
  EXPECT_EQ(store_->channel_states(), std::vector<ChannelState>{});

  // The store stays usable afterwards.
  store_->set_home_dc(5);
  EXPECT_EQ(sqlite3("SELECT * FROM dc_home;"), "5\n");
}

TEST_F(StoreTransactionTest, FailedNestedTransactionUndoesOnlyItself) {
  store_->transaction([&] {
    store_->set_home_dc(2);
    EXPECT_THROW(store_->transaction([&] {
      store_->set_home_dc(3);
      store_->set_auth_key(7, Bytes(256, 1));  // no such data center: throws
    }),
                 Error);
    EXPECT_EQ(store_->home_dc(), 2);
    store_->set_update_qts(9);
  });
  EXPECT_EQ(sqlite3("SELECT * FROM dc_home; SELECT qts FROM update_state;"), "2\n9\n");
}

// The home data center is read once and then kept; what a transaction changes must reach it only
// once committed, and a rolled-back change never.
TEST_F(StoreTransactionTest, KeptHomeDcFollowsOnlyCommittedChanges) {
  store_->set_home_dc(2);
  EXPECT_EQ(store_->home_dc(), 2);
  EXPECT_THROW(store_->transaction([&] {
    store_->set_home_dc(4);
    EXPECT_EQ(store_->home_dc(), 4);
    throw std::runtime_error("answer rejected");
  }),
               std::runtime_error);
  EXPECT_EQ(store_->home_dc(), 2);

  store_->transaction([&] {
    store_->set_home_dc(3);
    EXPECT_THROW(store_->transaction([&] {
      store_->set_home_dc(5);
      EXPECT_EQ(store_->home_dc(), 5);
      store_->set_auth_key(7, Bytes(256, 1));  // no such data center: throws
    }),
                 Error);
    EXPECT_EQ(store_->home_dc(), 3);
  });
  EXPECT_EQ(store_->home_dc(), 3);

  store_->set_home_dc(4);
  EXPECT_EQ(store_->home_dc(), 4);
  EXPECT_EQ(sqlite3("SELECT * FROM dc_home;"), "4\n");
}

TEST_F(StoreTransactionTest, ConcurrentReadModifyWritesAreSerialised) {
  store_->set_update_state({0, 0, 0, 0});
  constexpr int threads = 4;
  constexpr int rounds = 50;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        store_->transaction([&] {
          const auto state = store_->update_state();
          store_->set_update_pts(state->pts + 1, state->date, state->seq + 1);
        });
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(store_->update_state(), (UpdateState{threads * rounds, 0, 0, threads * rounds}));
}

}  // namespace
}  // namespace mtproto::store
