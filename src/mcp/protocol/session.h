#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/protocol/handler.h"
#include "mcp/protocol/messages.h"
#include "mcp/protocol/transport.h"
#include "mtproto/async/notification.h"

namespace mcp::protocol {

struct SessionLimits {
  // How long answers of requests still running are waited for once reading has stopped.
  std::chrono::steady_clock::duration after_end_of_input = std::chrono::seconds(5);
  std::chrono::steady_clock::duration after_cancel = std::chrono::seconds(2);
  // How many bytes of answers may wait behind the one being written before the session stops
  // taking lines and holds back work that waits for its AnswerTurn. A peer that reads its answers
  // keeps the backlog near zero; this much leaves room for a burst of answers, or a few pages of
  // a chat, while the memory of a peer that stops reading stays bounded.
  std::size_t answer_backlog = std::size_t{32} << 20;
};

enum class EndReason { InputClosed, Cancelled };

// One MCP session on one stream, for peers of both protocol eras. The loop reads lines in order
// and answers the lifecycle requests itself; every other request runs on a task of its own, so
// a slow call never holds up the next line. Answers are written whole, one line each. A request
// the peer cancels is never answered, and its task is cancelled: it stops at its next wait.
// While the answers waiting to be written pass their bound, the loop takes no line and no request
// starts work that waits for its AnswerTurn; the answers of what was accepted follow in order.
//
// "The handshake succeeded" means a successful `initialize`, or the first successful request of
// the stateless revision; until then requests without a declared revision are refused.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // Runs once, on the thread that answers, just before the answer that completes the handshake
  // is queued for writing.
  using HandshakeHook = std::function<void()>;

  Session(std::shared_ptr<Handler> handler, Input input, std::shared_ptr<Output> output,
          asio::any_io_executor executor, HandshakeHook on_handshake, SessionLimits limits = {});

  // Reads and answers until the input ends or cancel(); then waits for the answers of requests
  // still running, up to the drain limit of the way reading stopped, drops any that come later,
  // and waits for the output to be written within the same time. Throws mtproto::Error when
  // reading the input failed.
  asio::awaitable<EndReason> run();

  // Stops reading at once. Thread-safe.
  void cancel();

  bool handshake_succeeded() const { return handshake_; }

 private:
  enum class Era { Handshake, Stateless };

  // NOLINTNEXTLINE(bugprone-exception-escape): nlohmann::json's noexcept members, misread
  struct InFlight {
    InFlight(nlohmann::json id_in, const asio::any_io_executor& executor)
        : id(std::move(id_in)), strand(asio::make_strand(executor)), first(executor) {}

    nlohmann::json id;
    bool cancelled = false;  // guarded by the session's mutex
    // The request's task runs on this strand, and its cancellation is emitted there: Asio's
    // cancellation signals are not thread-safe.
    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal stop;  // on the strand
    // Set on the strand once the task has ended; the signal then reaches nothing any more.
    bool ended = false;
    // Notified when the request has become the oldest one still unanswered.
    mtproto::async::Notification first;
  };

  void dispatch(std::string_view line);
  void answer(Request request);
  void answer_initialize(const Request& request);
  void start_task(Request request, Era era);
  void cancel_request(const nlohmann::json& params);

  // The body of one request's task (request_task.cpp).
  static asio::awaitable<void> run_request(std::shared_ptr<Session> self,
                                           std::shared_ptr<InFlight> entry, Request request,
                                           Era era);
  // What the request's AnswerTurn waits for (answer_turn.cpp).
  static asio::awaitable<void> wait_turn(std::shared_ptr<Session> self,
                                         std::shared_ptr<InFlight> entry);
  // Returns once the answers waiting to be written are within their bound, or the input has been
  // closed (at its end, or by cancel()).
  asio::awaitable<void> wait_for_room();
  // Called with mutex_ held.
  bool backlog_over_bound() const;
  // After a request has left in_flight_; called with mutex_ held.
  void wake_first();

  // Queues an answer of the loop itself.
  void write(std::string line, bool completes_handshake = false);
  // Queues a task's answer unless its request was cancelled or the session has stopped waiting.
  void deliver(const std::shared_ptr<InFlight>& entry, std::string line, bool completes_handshake);
  // Stops waiting for a task that ended without an answer.
  void forget(const std::shared_ptr<InFlight>& entry);
  // Called with mutex_ held.
  void note_handshake();
  bool answers_pending() const;
  asio::awaitable<void> drain(std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<Handler> handler_;
  ServerInfo info_;
  Input input_;
  std::shared_ptr<Output> output_;
  asio::any_io_executor executor_;
  HandshakeHook on_handshake_;
  SessionLimits limits_;
  // Woken when the output's backlog shrinks, from the output's side: the loop waits on `room_`
  // (which the input's close wakes too), and the oldest request on `first_room_`.
  mtproto::async::Notification room_;
  mtproto::async::Notification first_room_;

  std::atomic<bool> cancelled_ = false;
  std::atomic<bool> handshake_ = false;
  bool initialized_ = false;  // touched by the loop only

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<InFlight>> in_flight_;
  bool closed_ = false;  // no answer is written any more
  mtproto::async::Notification idle_;
};

}  // namespace mcp::protocol
