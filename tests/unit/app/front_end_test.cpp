#include "app/front_end.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "app/entry.h"
#include "mtproto/check.h"
#include "mtproto/error.h"

namespace app {
namespace {

// A one-shot command that fails the way `fail` does, run as the whole main thread.
struct MainThreadRun {
  int status;
  std::string out;
  std::string err;
};

template <typename Fail>
MainThreadRun run_failing_command(Fail fail) {
  auto command = [fail]() -> asio::awaitable<CommandResult> {
    fail();
    co_return nlohmann::json::object();
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status =
      run_main_thread([&](Runtime) { return run_one_shot(command(), /*pretty=*/false); });
  std::string out = testing::internal::GetCapturedStdout();
  return {status, std::move(out), testing::internal::GetCapturedStderr()};
}

TEST(FrontEnd, OnlyOperationFailuresBecomeTheErrorObject) {
  const MainThreadRun chain =
      run_failing_command([] { throw mtproto::Error("gone").with_context("Cannot read"); });
  EXPECT_EQ(chain.status, 1);
  EXPECT_EQ(chain.out, R"({"error":{"code":"operation_failed","message":"Cannot read: gone"},)"
                       R"("schema_version":1})"
                       "\n");
  EXPECT_EQ(chain.err, "");

  const MainThreadRun system = run_failing_command(
      [] { throw std::system_error(std::make_error_code(std::errc::connection_refused)); });
  EXPECT_EQ(system.status, 1);
  EXPECT_NE(system.out.find(R"("message":"Connection refused")"), std::string::npos) << system.out;
}

TEST(FrontEnd, ABrokenInvariantStopsTheMainThreadWith101) {
  const MainThreadRun check =
      run_failing_command([] { VINTORAK_CHECK(false, "the page cursor moves forward"); });
  EXPECT_EQ(check.status, 101);
  EXPECT_EQ(check.out, "");
  EXPECT_TRUE(
      check.err.starts_with("vintorak: the main thread stopped: the page cursor moves forward ("))
      << check.err;

  const MainThreadRun foreign = run_failing_command([] { throw std::out_of_range("vector"); });
  EXPECT_EQ(foreign.status, 101);
  EXPECT_EQ(foreign.out, "");
  EXPECT_EQ(foreign.err, "vintorak: the main thread stopped: vector\n");
}

}  // namespace
}  // namespace app
