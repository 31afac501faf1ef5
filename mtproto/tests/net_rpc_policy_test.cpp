#include <gtest/gtest.h>

#include "mtproto/net/rpc_policy.h"

namespace mtproto::net {
namespace {

std::string describe(const RpcReaction& reaction) {
  if (auto* move = std::get_if<MoveHome>(&reaction)) return "home " + std::to_string(move->dc);
  if (auto* reroute = std::get_if<RerouteRequest>(&reaction)) {
    return "reroute " + std::to_string(reroute->dc);
  }
  if (auto* wait = std::get_if<WaitAndRetry>(&reaction)) {
    return "wait " + std::to_string(wait->delay.count());
  }
  return "give up";
}

TEST(RpcPolicy, ReactionsByCodeAndName) {
  const struct {
    std::int32_t code;
    const char* name;
    const char* reaction;
  } cases[] = {
      {303, "PHONE_MIGRATE_4", "home 4"},
      {303, "USER_MIGRATE_1", "home 1"},
      {303, "NETWORK_MIGRATE_5", "home 5"},
      {303, "FILE_MIGRATE_4", "reroute 4"},
      {420, "FLOOD_WAIT_3", "wait 3"},
      {420, "FLOOD_WAIT_0", "wait 0"},
      {420, "FLOOD_WAIT_86400", "wait 86400"},
      // Near misses go to the caller unchanged.
      {303, "STATS_MIGRATE_2", "give up"},
      {303, "FILE_MIGRATE_", "give up"},
      {303, "FILE_MIGRATE_0", "give up"},
      {303, "FILE_MIGRATE_-2", "give up"},
      {303, "USER_MIGRATE_2X", "give up"},
      {303, "USER_MIGRATE_99999999999", "give up"},
      {400, "USER_MIGRATE_2", "give up"},
      {400, "FLOOD_WAIT_3", "give up"},
      {420, "FLOOD_PREMIUM_WAIT_3", "give up"},
      {401, "AUTH_KEY_UNREGISTERED", "give up"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(react_to(RpcFailure{c.code, c.name})), c.reaction)
        << c.code << " " << c.name;
  }
}

}  // namespace
}  // namespace mtproto::net
