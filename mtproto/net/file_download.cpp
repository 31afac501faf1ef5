#include "mtproto/net/file_download.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <chrono>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtproto/async/channel.h"
#include "mtproto/check.h"

namespace mtproto::net {

namespace {

// The outcome of one chunk request.
struct Arrival {
  std::int64_t offset = 0;
  SharedBytes bytes;
  std::exception_ptr error;
};

// A chunk request in flight. Touched only on the download's strand, where the request runs and
// completes: the signal must outlive the request connected to it, and emitting it once the
// request has finished would reach into its finished state.
struct Request {
  asio::cancellation_signal cancel;
  bool finished = false;
};

asio::awaitable<void> request_chunk(Client client, std::int32_t dc,
                                    tl::Ptr<tl::InputFileLocation> location, std::int64_t offset,
                                    async::Channel<Arrival> arrivals) {
  Arrival arrival{offset, {}, nullptr};
  try {
    arrival.bytes = co_await client.download_chunk_in_place(dc, location, offset, kFileChunkSize);
  } catch (...) {
    arrival.error = std::current_exception();
  }
  // Dropped when the download is gone.
  arrivals.send(std::move(arrival));
}

struct InFlight {
  std::int64_t offset = 0;
  std::shared_ptr<Request> request;
};

}  // namespace

struct FileDownload::State {
  State(Client client_in, const asio::any_io_executor& executor, std::int32_t dc_in,
        tl::Ptr<tl::InputFileLocation> location_in, std::optional<std::int64_t> announced)
      : client(std::move(client_in)),
        strand(asio::make_strand(executor)),
        dc(dc_in),
        location(std::move(location_in)),
        announced_size(announced),
        ended(announced && *announced <= 0) {}

  // Whether another chunk may be asked for now.
  bool may_request() const {
    if (in_flight.empty()) return true;
    const int window = received == 0 ? 1 : kChunkRequestsInFlight;
    return static_cast<int>(in_flight.size()) < window && announced_size &&
           requested < *announced_size;
  }

  void request_next() {
    auto request = std::make_shared<Request>();
    auto done = [request](const std::exception_ptr&) { request->finished = true; };
    asio::co_spawn(strand, request_chunk(client, dc, location, requested, *arrivals),
                   asio::bind_cancellation_slot(request->cancel.slot(), std::move(done)));
    in_flight.push_back(InFlight{requested, std::move(request)});
    requested += kFileChunkSize;
  }

  // The arrival for `offset`; others that come first wait in `early`.
  asio::awaitable<Arrival> arrival_at(std::int64_t offset,
                                      std::chrono::steady_clock::time_point deadline,
                                      std::string timeout_message) {
    for (auto it = early.begin(); it != early.end(); ++it) {
      if (it->offset != offset) continue;
      Arrival found = std::move(*it);
      early.erase(it);
      co_return found;
    }
    for (;;) {
      std::optional<Arrival> arrival = co_await arrivals->receive_for(
          deadline - std::chrono::steady_clock::now(), timeout_message);
      // Only the download's end closes the channel, and no call outlives the download.
      VINTORAK_CHECK(arrival, "file download's arrivals closed while a chunk was awaited");
      if (arrival->offset == offset) co_return std::move(*arrival);
      early.push_back(std::move(*arrival));
    }
  }

  void abandon_requests() {
    for (InFlight& pending : in_flight) {
      asio::post(strand, [request = std::move(pending.request)] {
        if (!request->finished) request->cancel.emit(asio::cancellation_type::terminal);
      });
    }
    in_flight.clear();
    early.clear();
  }

  Client client;
  asio::strand<asio::any_io_executor> strand;
  // On the executor of the first call to next_within(): a chunk then wakes the waiting caller with
  // one hand-off, and the wait itself (with its timer) does not hop over to the requests'
  // executor and back.
  std::optional<async::Channel<Arrival>> arrivals;
  std::int32_t dc;
  tl::Ptr<tl::InputFileLocation> location;
  std::optional<std::int64_t> announced_size;
  bool ended;
  std::int64_t requested = 0;  // the offset of the next request
  std::int64_t received = 0;   // bytes handed out
  std::deque<InFlight> in_flight;
  std::vector<Arrival> early;
};

FileDownload::FileDownload(Client client, const asio::any_io_executor& executor, std::int32_t dc,
                           tl::Ptr<tl::InputFileLocation> location,
                           std::optional<std::int64_t> announced_size)
    : state_(std::make_unique<State>(std::move(client), executor, dc, std::move(location),
                                     announced_size)) {}

// See file_download.h.
// NOLINTNEXTLINE(bugprone-exception-escape)
FileDownload::~FileDownload() {
  if (!state_) return;
  state_->abandon_requests();
  if (state_->arrivals) state_->arrivals->close();
}

FileDownload::FileDownload(FileDownload&&) noexcept = default;

asio::awaitable<std::optional<SharedBytes>> FileDownload::next_within(
    std::chrono::steady_clock::duration timeout, std::string timeout_message) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  State& state = *state_;
  if (state.ended) co_return std::nullopt;
  if (!state.arrivals) state.arrivals.emplace(co_await asio::this_coro::executor);
  while (state.may_request()) state.request_next();

  Arrival arrival = co_await state.arrival_at(state.in_flight.front().offset, deadline,
                                              std::move(timeout_message));
  state.in_flight.pop_front();
  if (arrival.error) std::rethrow_exception(arrival.error);

  const std::size_t size = arrival.bytes.size();
  state.received += static_cast<std::int64_t>(size);
  state.ended = size < static_cast<std::size_t>(kFileChunkSize) ||
                (state.announced_size && state.received >= *state.announced_size);
  if (state.ended) state.abandon_requests();
  if (size == 0) co_return std::nullopt;
  co_return std::move(arrival.bytes);
}

}  // namespace mtproto::net
