#include "mcp/protocol/session.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "mcp/protocol/versions.h"
#include "mtproto/error.h"
#include "tasks/spawn.h"

namespace mcp::protocol {

namespace {

using nlohmann::json;

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string overlong_line_message() {
  return "Invalid Request: the message is longer than the limit of " +
         std::to_string(kMaxLineBytes) + " bytes (" + std::to_string(kMaxLineBytes >> 20) + " MiB)";
}

// A line within the limit can still hold JSON whose values take some forty times its size;
// should that memory not be had, the line is answered and the session goes on.
Message parse_within_memory(std::string_view line) {
  try {
    return parse_message(line);
  } catch (const std::bad_alloc&) {
    return Malformed{std::nullopt, rpc_code::kInternalError,
                     "Internal error: not enough memory to read the message"};
  }
}

}  // namespace

Session::Session(std::shared_ptr<Handler> handler, Input input, std::shared_ptr<Output> output,
                 asio::any_io_executor executor, HandshakeHook on_handshake, SessionLimits limits)
    : handler_(std::move(handler)),
      info_(handler_->get_info()),
      input_(std::move(input)),
      output_(std::move(output)),
      executor_(std::move(executor)),
      on_handshake_(std::move(on_handshake)),
      limits_(limits),
      room_(executor_),
      first_room_(executor_),
      idle_(executor_) {
  // Both hold only notifications, which may outlive the session on the stream's side.
  output_->on_backlog_shrunk([room = room_, first_room = first_room_]() mutable {
    room.notify();
    first_room.notify();
  });
  input_.on_close([room = room_]() mutable { room.notify(); });
}

asio::awaitable<EndReason> Session::run() {
  std::optional<std::string> read_failure;
  for (;;) {
    std::optional<InputItem> item = co_await input_.receive();
    if (!item || cancelled_) break;
    if (const auto* failure = std::get_if<ReadFailure>(&*item)) {
      read_failure = failure->message;
      break;
    }
    // A peer that leaves its answers unread gets no new ones: this line waits, the ones after it
    // wait in the input, and (through the input's bound) so do the peer's further writes.
    co_await wait_for_room();
    if (cancelled_) break;
    if (std::holds_alternative<OverlongLine>(*item)) {
      // Its id, if it had one, is among the bytes that were not kept.
      write(error_line(std::nullopt, RpcError(rpc_code::kInvalidRequest, overlong_line_message())));
      continue;
    }
    dispatch(std::get<std::string>(*item));
  }
  const bool cancelled = cancelled_;
  co_await drain(std::chrono::steady_clock::now() +
                 (cancelled ? limits_.after_cancel : limits_.after_end_of_input));
  if (read_failure) throw mtproto::Error(std::move(*read_failure));
  co_return cancelled ? EndReason::Cancelled : EndReason::InputClosed;
}

void Session::cancel() {
  cancelled_ = true;
  input_.close();
}

// Once the input has ended the peer will send nothing more: what it sent is taken in, and the
// drain's limit bounds the wait for the answers.
asio::awaitable<void> Session::wait_for_room() {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (input_.closed() || !backlog_over_bound()) co_return;
    }
    co_await room_.wait();
  }
}

bool Session::backlog_over_bound() const { return output_->backlog() > limits_.answer_backlog; }

void Session::wake_first() {
  if (!in_flight_.empty()) in_flight_.front()->first.notify();
}

void Session::dispatch(std::string_view line) {
  if (is_blank(line)) return;
  Message message = parse_within_memory(line);
  if (auto* request = std::get_if<Request>(&message)) {
    answer(std::move(*request));
  } else if (const auto* notification = std::get_if<Notification>(&message)) {
    if (notification->method == "notifications/cancelled") cancel_request(notification->params);
  } else if (const auto* malformed = std::get_if<Malformed>(&message)) {
    write(error_line(malformed->id, RpcError(malformed->code, malformed->message)));
  }
}

void Session::answer(Request request) {
  try {
    const std::optional<std::string> version = declared_version(request.params);
    // `initialize` opens a session of the handshake era whatever else the request carries.
    if (request.method == "initialize") return answer_initialize(request);
    // Discovery answers alike with or without a declared revision: it is how a peer learns them.
    if (version || request.method == "server/discover") {
      if (version) require_stateless_version(*version);
      if (request.method == "server/discover") {
        return write(result_line(request.id,
                                 stateless_result(request.method, discover_result(info_), info_)),
                     true);
      }
      return start_task(std::move(request), Era::Stateless);
    }
    if (request.method == "ping") return write(result_line(request.id, json::object()));
    if (!initialized_) {
      throw RpcError(rpc_code::kInvalidRequest,
                     "Server not initialized: send initialize first, or declare " +
                         std::string(kProtocolVersionKey) + " in params._meta");
    }
    start_task(std::move(request), Era::Handshake);
  } catch (const RpcError& error) {
    write(error_line(request.id, error));
  }
}

void Session::answer_initialize(const Request& request) {
  const json* requested = nullptr;
  if (request.params.is_object()) {
    const auto found = request.params.find("protocolVersion");
    if (found != request.params.end() && found->is_string()) requested = &*found;
  }
  if (!requested) {
    throw RpcError(rpc_code::kInvalidParams, "Invalid params: protocolVersion must be a string");
  }
  const std::string version = negotiate_handshake_version(requested->get<std::string>());
  initialized_ = true;
  write(result_line(request.id, initialize_result(info_, version)), true);
}

void Session::start_task(Request request, Era era) {
  auto entry = std::make_shared<InFlight>(request.id, executor_);
  {
    const std::lock_guard lock(mutex_);
    in_flight_.push_back(entry);
  }
  // The completion runs on the strand, where the signal is emitted.
  auto ended = [entry](const std::exception_ptr& thrown) {
    entry->ended = true;
    tasks::report_end(thrown);
  };
  asio::co_spawn(entry->strand, run_request(shared_from_this(), entry, std::move(request), era),
                 asio::bind_cancellation_slot(entry->stop.slot(), std::move(ended)));
}

// A cancelled call must not go on to do what its peer no longer waits for (a read would still
// send its read receipt), nor keep what it holds (the service's lock) while it does. Its task is
// cancelled: each wait of the async kit and of Asio ends at once with operation_aborted, and so
// does every later one, so it sends nothing more and unwinds. What it already sent stays sent.
void Session::cancel_request(const json& params) {
  if (!params.is_object()) return;
  const auto id = params.find("requestId");
  if (id == params.end()) return;
  const std::lock_guard lock(mutex_);
  for (const auto& entry : in_flight_) {
    if (entry->id != *id || entry->cancelled) continue;
    entry->cancelled = true;
    asio::post(entry->strand, [entry] {
      if (!entry->ended) entry->stop.emit(asio::cancellation_type::terminal);
    });
  }
  if (!answers_pending()) idle_.notify();
}

void Session::write(std::string line, bool completes_handshake) {
  const std::lock_guard lock(mutex_);
  if (completes_handshake) note_handshake();
  output_->write_line(std::move(line));
}

void Session::deliver(const std::shared_ptr<InFlight>& entry, std::string line,
                      bool completes_handshake) {
  const std::lock_guard lock(mutex_);
  std::erase(in_flight_, entry);
  if (!entry->cancelled && !closed_) {
    if (completes_handshake) note_handshake();
    output_->write_line(std::move(line));
  }
  wake_first();
  if (!answers_pending()) idle_.notify();
}

void Session::forget(const std::shared_ptr<InFlight>& entry) {
  const std::lock_guard lock(mutex_);
  std::erase(in_flight_, entry);
  wake_first();
  if (!answers_pending()) idle_.notify();
}

void Session::note_handshake() {
  if (handshake_.exchange(true)) return;
  if (on_handshake_) on_handshake_();
}

bool Session::answers_pending() const {
  for (const auto& entry : in_flight_) {
    if (!entry->cancelled) return true;
  }
  return false;
}

asio::awaitable<void> Session::drain(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (!answers_pending()) break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    co_await idle_.wait_for(deadline - now);
  }
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  co_await output_->flush(deadline);
}

}  // namespace mcp::protocol
