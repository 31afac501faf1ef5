#include "mtproto/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mtproto {
namespace {

TEST(Error, ContextIsPrependedAndJoined) {
  try {
    try {
      throw Error("unable to open database file");
    } catch (...) {
      rethrow_with_context("Cannot open Telegram session");
    }
  } catch (const Error& error) {
    EXPECT_EQ(error.joined(), "Cannot open Telegram session: unable to open database file");
    ASSERT_EQ(error.chain().size(), 2u);
    EXPECT_FALSE(error.rpc().has_value());
  }
}

TEST(Error, ForeignExceptionBecomesTheCause) {
  try {
    try {
      throw std::runtime_error("No such file or directory");
    } catch (...) {
      rethrow_with_context("Cannot read .env");
    }
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Cannot read .env: No such file or directory");
  }
}

TEST(Error, RpcFailureSurvivesContext) {
  const Error inner("FLOOD_WAIT_3", RpcFailure{420, "FLOOD_WAIT_3"});
  const Error outer = inner.with_context("Telegram dialog request failed");
  ASSERT_TRUE(outer.rpc().has_value());
  EXPECT_EQ(outer.rpc()->code, 420);
  EXPECT_EQ(outer.rpc()->name, "FLOOD_WAIT_3");
  EXPECT_EQ(outer.joined(), "Telegram dialog request failed: FLOOD_WAIT_3");
}

}  // namespace
}  // namespace mtproto
