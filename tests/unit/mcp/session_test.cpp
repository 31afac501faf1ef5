#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "unit/mcp/session_fixture.h"

namespace mcp::testing {
namespace {

using protocol::EndReason;

const json kIdentity = {
    {"io.modelcontextprotocol/serverInfo", {{"name", "scripted"}, {"version", "1.2.3"}}}};

using SessionFraming = SessionFixture;

TEST_F(SessionFraming, MalformedLinesAreAnsweredAndTheSessionGoesOn) {
  start();
  send_line("garbage");
  send_line("[]");
  send_line("   ");
  send_line(R"({"jsonrpc":"2.0","id":5,"result":{}})");
  send_line(R"({"jsonrpc":"2.0","id":6,"method":"ping","params":"x"})");
  send(request(7, "ping"));
  EXPECT_EQ(end(), EndReason::InputClosed);

  const auto messages = output_->messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0],
            json::parse(R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})"));
  EXPECT_EQ(messages[1]["error"]["code"], -32600);
  EXPECT_FALSE(messages[1].contains("id"));
  EXPECT_EQ(messages[2]["error"]["code"], -32602);
  EXPECT_EQ(messages[2]["id"], 6);
  EXPECT_EQ(messages[3], json::parse(R"({"jsonrpc":"2.0","id":7,"result":{}})"));
}

using HandshakeEra = SessionFixture;

TEST_F(HandshakeEra, RequestsWaitForInitializeWhichAnswersWithTheServerIdentity) {
  start();
  send(request(1, "echo"));
  send(initialize(2, "2026-07-28"));
  send(json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
  send(request(3, "echo", {{"a", 1}}));
  const auto lines = output_->wait_for(3);
  EXPECT_EQ(end(), EndReason::InputClosed);

  const auto messages = output_->messages();
  EXPECT_EQ(messages[0]["id"], 1);
  EXPECT_EQ(messages[0]["error"]["code"], -32600);
  EXPECT_EQ(messages[1], json({{"jsonrpc", "2.0"},
                               {"id", 2},
                               {"result",
                                {{"protocolVersion", "2025-11-25"},
                                 {"capabilities", {{"tools", json::object()}}},
                                 {"serverInfo", {{"name", "scripted"}, {"version", "1.2.3"}}},
                                 {"instructions", "Use echo."}}}}));
  // Answers of the handshake era carry no fields of the stateless revision.
  EXPECT_EQ(messages[2],
            json({{"jsonrpc", "2.0"}, {"id", 3}, {"result", {{"params", {{"a", 1}}}}}}));
  EXPECT_EQ(handshakes_, 1);
  EXPECT_EQ(lines_at_handshake_, 1u) << "the hook runs before the initialize answer is queued";
}

TEST_F(HandshakeEra, InitializeWithoutAVersionCompletesNothing) {
  start();
  send(request(1, "initialize", json::object()));
  send(request(2, "echo"));
  EXPECT_EQ(end(), EndReason::InputClosed);
  const auto messages = output_->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["error"]["code"], -32602);
  EXPECT_EQ(messages[1]["error"]["code"], -32600);
  EXPECT_EQ(handshakes_, 0);
}

TEST_F(HandshakeEra, HandlerFailuresBecomeErrorAnswers) {
  start();
  send(initialize(1));
  send(request(2, "fail"));
  send(request(3, "refuse"));
  send(request(4, "prompts/list"));
  output_->wait_for(4);
  end();
  std::map<json, json> errors;
  for (const json& message : output_->messages()) {
    if (message.contains("error")) errors[message["id"]] = message["error"];
  }
  EXPECT_EQ(errors[2], json({{"code", -32603}, {"message", "it failed"}}));
  EXPECT_EQ(errors[3], json({{"code", -32602}, {"message", "no"}}));
  EXPECT_EQ(errors[4], json({{"code", -32601}, {"message", "Method not found"}}));
}

// A broken invariant ends its own task only: no answer but its stop message on stderr, and the
// end of input is not held up.
TEST_F(HandshakeEra, BrokenInvariantEndsOnlyItsTask) {
  ::testing::internal::CaptureStderr();
  start({.after_end_of_input = 10s, .after_cancel = 10s});
  send(initialize(1));
  send(request(2, "bug"));
  send(request(3, "echo"));
  output_->wait_for(2);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(end(), EndReason::InputClosed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  pool_.join();  // the task's stop may still be on its way
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::HasSubstr("vintorak: a task stopped: it broke\n"));
  const auto messages = output_->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["id"], 3);
}

using StatelessEra = SessionFixture;

TEST_F(StatelessEra, DeclaredRevisionIsServedWithoutHandshakeAndCompletesIt) {
  start();
  send(request("s1", "echo", stateless({{"a", 1}})));
  output_->wait_for(1);
  EXPECT_EQ(end(), EndReason::InputClosed);
  const json result = output_->messages()[0]["result"];
  EXPECT_EQ(
      result,
      json({{"params", stateless({{"a", 1}})}, {"resultType", "complete"}, {"_meta", kIdentity}}));
  EXPECT_EQ(handshakes_, 1);
  EXPECT_EQ(lines_at_handshake_, 0u);
}

TEST_F(StatelessEra, DiscoveryListsTheRevisionsWithOrWithoutADeclaredOne) {
  start();
  send(request(1, "server/discover", stateless()));
  send(request(2, "server/discover"));
  output_->wait_for(2);
  end();
  const json expected = {
      {"supportedVersions", {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}},
      {"capabilities", {{"tools", json::object()}}},
      {"instructions", "Use echo."},
      {"ttlMs", 0},
      {"cacheScope", "private"},
      {"resultType", "complete"},
      {"_meta", kIdentity}};
  for (const json& message : output_->messages()) EXPECT_EQ(message["result"], expected);
  EXPECT_EQ(handshakes_, 1);
}

TEST_F(StatelessEra, RefusedRequestsDoNotCompleteTheHandshake) {
  start();
  json unsupported = request(1, "echo");
  unsupported["params"]["_meta"]["io.modelcontextprotocol/protocolVersion"] = "2025-11-25";
  send(unsupported);
  send(request(2, "refuse", stateless()));
  // The stateless revision has no ping.
  send(request(3, "ping", stateless()));
  output_->wait_for(3);
  end();
  std::map<json, int> codes;
  for (const json& message : output_->messages()) codes[message["id"]] = message["error"]["code"];
  EXPECT_EQ(codes, (std::map<json, int>{{1, -32022}, {2, -32602}, {3, -32601}}));
  EXPECT_EQ(handshakes_, 0);
}

using Cancellation = SessionFixture;

TEST_F(Cancellation, CancelledRequestIsNeverAnsweredAndOthersAre) {
  start();
  send(request(7, "slow", stateless()));
  send(request("7", "slow", stateless()));
  send(json{{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", 7}, {"reason", "user"}}}});
  send(request(8, "echo", stateless()));
  EXPECT_EQ(json::parse(output_->wait_for(1)[0])["id"], 8);
  handler_->release();
  handler_->release();
  output_->wait_for(2);
  EXPECT_EQ(end(), EndReason::InputClosed);
  const auto messages = output_->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["id"], "7");
}

// The cancelled request's task stops at the wait it is in: the handler sees that wait end.
TEST_F(Cancellation, CancelledRequestStopsAtItsWait) {
  start();
  send(request(7, "slow", stateless()));
  send(json{
      {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 7}}}});
  handler_->wait_for_aborts(1);
  send(request(8, "echo", stateless()));
  output_->wait_for(1);
  EXPECT_EQ(end(), EndReason::InputClosed);
  const auto messages = output_->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["id"], 8);
}

TEST_F(Cancellation, UnknownAndFinishedRequestsAreLeftAlone) {
  start();
  send(request(1, "echo", stateless()));
  output_->wait_for(1);
  for (const json& id : {json(1), json(99), json("2")}) {
    send(json{{"jsonrpc", "2.0"},
              {"method", "notifications/cancelled"},
              {"params", {{"requestId", id}}}});
  }
  send(request(2, "slow", stateless()));
  send(request(3, "echo", stateless()));
  output_->wait_for(2);
  handler_->release();
  output_->wait_for(3);
  EXPECT_EQ(end(), EndReason::InputClosed);
  EXPECT_EQ(output_->messages()[2]["id"], 2);
}

class Backlog : public SessionFixture {
 protected:
  static json large(int n, std::size_t bytes) {
    return request(n, "large", stateless({{"n", n}, {"bytes", bytes}}));
  }

  // With a bound of 1500 bytes and the output held: four large calls, of which the first three
  // run and are answered. Each answer is some 950 bytes: 1 goes to be written, 2 waits behind it
  // within the bound, 3 passes the bound, and 4 waits for its turn.
  void fill_past_the_bound() {
    for (int n = 1; n <= 4; ++n) send(large(n, 800));
    for (std::size_t n = 1; n <= 3; ++n) {
      handler_->wait_for_started(n);
      handler_->release();
      output_->wait_for_queued(n);
    }
  }
};

// A peer that stops reading: work that waits for its turn does not start while the answers
// queued behind the one being written pass the bound, and the loop takes no further line. Once
// the peer reads again, everything accepted is answered, the held-back work in the order it came.
TEST_F(Backlog, APeerThatStopsReadingHoldsBackWorkAndLines) {
  output_->hold();
  start({.answer_backlog = 1500});
  fill_past_the_bound();
  send(request(5, "echo", stateless()));
  // Long enough for work or a line that were not held back to have been done.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(handler_->started(), (std::vector<json>{1, 2, 3}));
  EXPECT_EQ(output_->total(), 3u) << "the echo is not taken";

  // Read from here on: 2 goes to be written, and the backlog falls within the bound.
  output_->let_one_through();
  handler_->wait_for_started(4);
  handler_->release();
  for (std::size_t written = 2; written <= 5; ++written) {
    output_->wait_for_queued(written);
    output_->let_one_through();
  }
  std::vector<json> large_ids;
  for (const json& message : output_->messages()) {
    if (message["id"] != 5) large_ids.push_back(message["id"]);
  }
  EXPECT_EQ(large_ids, (std::vector<json>{1, 2, 3, 4}));
  EXPECT_EQ(end(), EndReason::InputClosed);
}

// A peer that ends its input without reading its answers: the session takes in what it sent and
// ends within the drain's limit, although answers still wait to be written.
TEST_F(Backlog, EndOfInputEndsTheSessionThoughThePeerReadsNothing) {
  output_->hold();
  start({.after_end_of_input = 100ms, .after_cancel = 100ms, .answer_backlog = 1500});
  fill_past_the_bound();
  // The loop holds this line until the backlog shrinks, which it never does.
  send(request(5, "echo", stateless()));
  EXPECT_EQ(end(), EndReason::InputClosed);
  EXPECT_EQ(handler_->started(), (std::vector<json>{1, 2, 3}));
}

// Requests that wait for their turn run one at a time in the order they came, although each runs
// on a task of its own.
TEST_F(Backlog, TurnsGoInTheOrderRequestsCame) {
  start();
  const std::vector<json> order = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const json& n : order) send(large(n.get<int>(), 10));
  for (std::size_t started = 1; started <= order.size(); ++started) {
    handler_->wait_for_started(started);
    EXPECT_EQ(handler_->started().size(), started) << "one at a time";
    handler_->release();
  }
  output_->wait_for(order.size());
  EXPECT_EQ(end(), EndReason::InputClosed);
  EXPECT_EQ(handler_->started(), order);
  std::vector<json> answered;
  for (const json& message : output_->messages()) answered.push_back(message["id"]);
  EXPECT_EQ(answered, order);
}

using Overlap = SessionFixture;

TEST_F(Overlap, SlowCallDoesNotHoldUpLaterRequests) {
  start();
  send(initialize(0));
  send(request(1, "slow"));
  send(request(2, "echo"));
  EXPECT_EQ(json::parse(output_->wait_for(2)[1])["id"], 2);
  handler_->release();
  EXPECT_EQ(json::parse(output_->wait_for(3)[2])["id"], 1);
  end();
}

using Draining = SessionFixture;

TEST_F(Draining, EndOfInputStillAnswersCallsThatFinishInTime) {
  start();
  send(request(1, "slow", stateless()));
  input_.close();
  std::this_thread::sleep_for(100ms);
  handler_->release();
  EXPECT_EQ(finish(ended_), EndReason::InputClosed);
  ASSERT_EQ(output_->messages().size(), 1u);
  EXPECT_EQ(output_->messages()[0]["result"]["done"], true);
}

TEST_F(Draining, AnswersAfterTheLimitAreDropped) {
  start({.after_end_of_input = 50ms, .after_cancel = 50ms});
  send(request(1, "slow", stateless()));
  EXPECT_EQ(end(), EndReason::InputClosed);
  handler_->release();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(output_->lines().empty());
}

TEST_F(Draining, CancelStopsReadingAnOpenSilentInput) {
  start({.after_end_of_input = 10s, .after_cancel = 50ms});
  send(request(1, "slow", stateless()));
  session_->cancel();
  EXPECT_EQ(finish(ended_), EndReason::Cancelled);
  send(request(2, "echo", stateless()));
  handler_->release();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(output_->lines().empty());
}

}  // namespace
}  // namespace mcp::testing
