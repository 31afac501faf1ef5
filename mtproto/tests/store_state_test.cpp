// Home data center, data-center options with their keys, and the update state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "store_test_support.h"

namespace mtproto::store {
namespace {

class StoreStateTest : public testing::SessionFileTest {
 protected:
  void SetUp() override {
    SessionFileTest::SetUp();
    store_ = SessionStore::open(path_);
  }
  std::shared_ptr<SessionStore> store_;
};

TEST_F(StoreStateTest, HomeDcIsOneRowThatIsReplaced) {
  EXPECT_EQ(store_->home_dc(), std::nullopt);
  store_->set_home_dc(2);
  store_->set_home_dc(4);
  EXPECT_EQ(store_->home_dc(), 4);
  EXPECT_EQ(sqlite3("SELECT * FROM dc_home;"), "4\n");
}

TEST_F(StoreStateTest, DcOptionsKeepTheirKeyUntilToldOtherwise) {
  const Bytes key2(256, 0x22);
  const Bytes key4(256, 0x44);
  store_->put_dc_option({4, "10.0.0.4:443", "[::4]:443", key4});
  store_->set_dc_addresses(2, "10.0.0.2:443", "[::2]:443");
  EXPECT_EQ(store_->dc_option(2), (DcOption{2, "10.0.0.2:443", "[::2]:443", std::nullopt}));

  store_->set_auth_key(2, key2);
  // New addresses from the configuration must not cost the key.
  store_->set_dc_addresses(2, "10.0.1.2:80", "[::12]:80");
  store_->set_dc_addresses(4, "10.0.1.4:80", "[::14]:80");
  EXPECT_EQ(store_->dc_options(), (std::vector<DcOption>{{2, "10.0.1.2:80", "[::12]:80", key2},
                                                         {4, "10.0.1.4:80", "[::14]:80", key4}}));

  store_->set_auth_key(4, std::nullopt);
  EXPECT_EQ(store_->dc_option(4)->auth_key, std::nullopt);
  store_->put_dc_option({2, "10.0.2.2:443", "[::22]:443", std::nullopt});
  EXPECT_EQ(store_->dc_option(2), (DcOption{2, "10.0.2.2:443", "[::22]:443", std::nullopt}));
  EXPECT_EQ(store_->dc_option(3), std::nullopt);
}

TEST_F(StoreStateTest, RefusesKeysOfTheWrongSizeAndKeysForUnknownDcs) {
  store_->set_dc_addresses(2, "10.0.0.2:443", "[::2]:443");
  for (std::size_t size : {0u, 255u, 257u}) {
    SCOPED_TRACE(size);
    const Bytes key(size, 1);
    EXPECT_THROW(store_->set_auth_key(2, key), Error);
    EXPECT_THROW(store_->put_dc_option({3, "10.0.0.3:443", "[::3]:443", key}), Error);
  }
  EXPECT_THROW(store_->set_auth_key(9, Bytes(256, 1)), Error);
  EXPECT_EQ(sqlite3("SELECT dc_id, auth_key IS NULL FROM dc_option;"), "2|1\n");
}

TEST_F(StoreStateTest, UpdateStateRules) {
  struct Case {
    const char* what;
    std::optional<UpdateState> stored;
    void (*change)(SessionStore&);
    UpdateState expected;
  };
  const Case cases[] = {
      {"whole state replaces",
       UpdateState{1, 2, 3, 4},
       [](SessionStore& s) {
         s.set_update_state({5, 6, 7, 8});
       },
       {5, 6, 7, 8}},
      {"pts, date and seq in place",
       UpdateState{1, 2, 3, 4},
       [](SessionStore& s) { s.set_update_pts(10, 30, 40); },
       {10, 2, 30, 40}},
      {"pts, date and seq without a row",
       std::nullopt,
       [](SessionStore& s) { s.set_update_pts(10, 30, 40); },
       {10, 0, 30, 40}},
      {"qts in place",
       UpdateState{1, 2, 3, 4},
       [](SessionStore& s) { s.set_update_qts(20); },
       {1, 20, 3, 4}},
      {"qts without a row",
       std::nullopt,
       [](SessionStore& s) { s.set_update_qts(20); },
       {0, 20, 0, 0}},
      {"extreme values",
       std::nullopt,
       [](SessionStore& s) {
         s.set_update_state({INT32_MIN, INT32_MAX, -1, 0});
       },
       {INT32_MIN, INT32_MAX, -1, 0}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    sqlite3("DELETE FROM update_state;");
    if (test.stored) store_->set_update_state(*test.stored);
    test.change(*store_);
    EXPECT_EQ(store_->update_state(), test.expected);
    EXPECT_EQ(sqlite3("SELECT count(*) FROM update_state;"), "1\n");
  }
}

TEST_F(StoreStateTest, ChannelStates) {
  EXPECT_EQ(store_->channel_pts(-1000000000001), std::nullopt);
  store_->put_channel_state({-1000000000002, 5});
  store_->put_channel_state({-1000000000001, 6});
  store_->put_channel_state({-1000000000002, 7});
  EXPECT_EQ(store_->channel_states(),
            (std::vector<ChannelState>{{-1000000000002, 7}, {-1000000000001, 6}}));
  EXPECT_EQ(store_->channel_pts(-1000000000002), 7);

  const std::vector<ChannelState> fresh = {{-1000000000003, 1}};
  store_->set_channel_states(fresh);
  EXPECT_EQ(store_->channel_states(), fresh);
  store_->set_channel_states({});
  EXPECT_EQ(store_->channel_states(), std::vector<ChannelState>{});
}

TEST_F(StoreStateTest, ValuesOutsideThirtyTwoBitsAreErrors) {
  ASSERT_EQ(sqlite3("INSERT INTO update_state VALUES (4294967296, 0, 0, 0);"
                    "INSERT INTO channel_state VALUES (-1000000000001, -2147483649);"),
            "");
  EXPECT_THROW(store_->update_state(), Error);
  EXPECT_THROW(store_->channel_pts(-1000000000001), Error);
}

}  // namespace
}  // namespace mtproto::store
