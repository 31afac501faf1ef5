#include "mtproto/error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "mtproto/check.h"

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

TEST(Error, SystemErrorBecomesTheCause) {
  try {
    try {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
    } catch (...) {
      rethrow_with_context("Cannot read .env");
    }
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Cannot read .env: No such file or directory");
    EXPECT_TRUE(is_operation_failure(error));
    return;
  }
  ADD_FAILURE() << "no error";
}

// Anything else is a fault of the program, not an operation's failure: it keeps its type, so
// no front end reports it as a user sentence.
TEST(Error, OtherExceptionsGoOnUnchanged) {
  try {
    try {
      throw std::out_of_range("vector::_M_range_check");
    } catch (...) {
      rethrow_with_context("Cannot read .env");
    }
  } catch (const Error&) {
    ADD_FAILURE() << "became an error";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "vector::_M_range_check");
    EXPECT_FALSE(is_operation_failure(error));
    return;
  }
  ADD_FAILURE() << "nothing thrown";
}

TEST(Check, ABrokenInvariantIsNoOperationFailure) {
  try {
    VINTORAK_CHECK(1 + 1 == 3, "arithmetic holds");
  } catch (const BrokenInvariant& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("arithmetic holds (")) << error.what();
    EXPECT_NE(std::string(error.what()).find("error_test.cpp:"), std::string::npos);
    EXPECT_FALSE(is_operation_failure(error));
    return;
  }
  ADD_FAILURE() << "the check passed";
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
