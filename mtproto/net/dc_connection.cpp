#include "mtproto/net/dc_connection.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <string>

#include "mtproto/async/timeout.h"
#include "mtproto/net/default_addresses.h"
#include "mtproto/net/first_request.h"
#include "mtproto/net/key_exchange.h"
#include "mtproto/store/socket_address.h"
#include "mtproto/tl/api/Updates.h"
#include "mtproto/tl/writer.h"

namespace mtproto::net {

namespace {

std::string transport_error_text(std::int32_t dc, std::int32_t code) {
  std::string reason;
  switch (code) {
    case -404:
      reason = "unknown authorization key or malformed request";
      break;
    case -429:
      reason = "too many connections or requests";
      break;
    case -444:
      reason = "invalid data center";
      break;
    default:
      reason = "transport error";
      break;
  }
  return "Telegram data center " + std::to_string(dc) + " refused the connection: " + reason +
         " (" + std::to_string(code) + ")";
}

asio::steady_timer::time_point steady_deadline(session::Session::Clock::time_point wakeup) {
  const auto from_now = wakeup - session::Session::Clock::now();
  return asio::steady_timer::clock_type::now() +
         std::chrono::duration_cast<asio::steady_timer::duration>(
             std::max(from_now, session::Session::Clock::duration::zero()));
}

}  // namespace

DcConnection::DcConnection(std::shared_ptr<detail::PoolShared> shared, std::int32_t dc)
    : shared_(std::move(shared)),
      dc_(dc),
      strand_(asio::make_strand(shared_->executor)),
      wake_timer_(strand_) {}

void DcConnection::submit(std::shared_ptr<Job> job) {
  asio::post(strand_, [self = shared_from_this(), job = std::move(job)]() mutable {
    if (self->quitting_) {
      job->reply.set(Job::Outcome{std::nullopt, Error("Telegram connection is shut down")});
      return;
    }
    self->queued_.push_back(std::move(job));
    self->wake();
  });
}

void DcConnection::abandon(std::shared_ptr<Job> job) {
  asio::post(strand_, [self = shared_from_this(), job = std::move(job)] {
    std::erase(self->queued_, job);
    for (auto it = self->in_flight_.begin(); it != self->in_flight_.end(); ++it) {
      if (it->second != job) continue;
      if (self->session_) self->session_->cancel(it->first);
      self->in_flight_.erase(it);
      break;
    }
  });
}

void DcConnection::disconnect() {
  asio::post(strand_, [self = shared_from_this()] {
    if (self->link_) self->close_link(self->link_);
    self->wake();
  });
}

void DcConnection::quit() {
  asio::post(strand_, [self = shared_from_this()] {
    self->quitting_ = true;
    if (self->link_) self->close_link(self->link_);
    self->wake();
  });
}

void DcConnection::wake() {
  woken_ = true;
  wake_timer_.cancel();
}

bool DcConnection::has_work() const { return !queued_.empty() || !in_flight_.empty(); }

asio::awaitable<void> DcConnection::wait_for_wake(
    std::optional<asio::steady_timer::time_point> deadline) {
  if (woken_) {
    woken_ = false;
    co_return;
  }
  wake_timer_.expires_at(deadline.value_or(asio::steady_timer::time_point::max()));
  asio::error_code ignored;
  co_await wake_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  woken_ = false;
}

void DcConnection::close_link(const std::shared_ptr<Link>& link) {
  if (link->closed) return;
  link->closed = true;
  link->transport->close();
}

void DcConnection::fail_all(const Error& error) {
  for (auto& job : queued_) job->reply.set(Job::Outcome{std::nullopt, error});
  queued_.clear();
  for (auto& [request, job] : in_flight_) {
    if (session_) session_->cancel(request);
    job->reply.set(Job::Outcome{std::nullopt, error});
  }
  in_flight_.clear();
}

asio::awaitable<void> DcConnection::run() {
  int failures = 0;
  auto delay = shared_->options.reconnect_delay_first;
  while (!quitting_) {
    if (!has_work()) {
      co_await wait_for_wake(std::nullopt);
      continue;
    }
    std::optional<Error> failure;
    bool fatal = false;
    try {
      co_await connect_and_serve();
      if (link_ && link_->answered) {
        failures = 0;
        delay = shared_->options.reconnect_delay_first;
      }
      if (link_ && link_->error) {
        failure = link_->error;
        fatal = link_->fatal;
      }
    } catch (const Error& error) {
      failure = error;
    } catch (const std::system_error& error) {
      failure = Error(std::string("Telegram connection failed: ") + error.what());
    }
    link_.reset();
    if (quitting_ || !failure) continue;

    spdlog::debug("Telegram DC {} connection failed: {}", dc_, failure->joined());
    if (fatal || ++failures >= shared_->options.max_connect_attempts) {
      fail_all(*failure);
      failures = 0;
      delay = shared_->options.reconnect_delay_first;
      continue;
    }
    co_await wait_for_wake(asio::steady_timer::clock_type::now() + delay);
    delay = std::min(delay * 2, shared_->options.reconnect_delay_max);
  }
  fail_all(Error("Telegram connection is shut down"));
}

asio::awaitable<std::unique_ptr<TransportConnection>> DcConnection::open_transport() {
  auto option = shared_->store->dc_option(dc_);
  if (!option) {
    option = default_dc_option(dc_);
    if (!option) throw Error("Unknown Telegram data center " + std::to_string(dc_));
    shared_->store->set_dc_addresses(dc_, option->ipv4, option->ipv6);
  }
  const auto address = store::parse_socket_address(option->ipv4);
  if (!address) {
    throw Error("Invalid address stored for Telegram data center " + std::to_string(dc_));
  }
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address->ip), address->port);
  spdlog::debug("Connecting to Telegram DC {} at {}", dc_, option->ipv4);
  TransportConnection::Options transport_options;
  transport_options.framing = shared_->options.framing;
  co_return co_await async::with_timeout(
      TransportConnection::open(endpoint, static_cast<std::int16_t>(dc_), transport_options),
      shared_->options.connect_timeout,
      "Connecting to Telegram data center " + std::to_string(dc_) + " timed out");
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> DcConnection::start_session(TransportConnection& transport) {
  if (session_) {
    session_->reset_for_new_connection();
    co_return;
  }
  auto option = shared_->store->dc_option(dc_);
  if (option && option->auth_key) {
    session_.emplace(crypto::AuthKey(*option->auth_key), 0);
  } else {
    spdlog::debug("Creating an authorization key with Telegram DC {}", dc_);
    auto created = co_await async::with_timeout(
        exchange_key(transport, shared_->options.rsa_keys, dc_),
        shared_->options.key_exchange_timeout,
        "Key exchange with Telegram data center " + std::to_string(dc_) + " timed out");
    shared_->store->set_auth_key(dc_, created.auth_key.bytes());
    session_.emplace(std::move(created.auth_key), created.server_salt, created.clock_offset);
  }
  session_->set_first_request_wrapper(
      [params = shared_->params](ByteView request) { return wrap_first_request(params, request); });
}

asio::awaitable<void> DcConnection::connect_and_serve() {
  auto transport = co_await open_transport();
  co_await start_session(*transport);
  if (quitting_) co_return;

  auto link = std::make_shared<Link>();
  link->transport = std::move(transport);
  link_ = link;
  next_ping_ = asio::steady_timer::clock_type::now();
  asio::co_spawn(strand_, read_loop(shared_from_this(), link), asio::detached);
  co_await write_loop(link);
  close_link(link);
}

asio::awaitable<void> DcConnection::write_loop(std::shared_ptr<Link> link) {
  const auto& options = shared_->options;
  for (;;) {
    if (link->closed || quitting_) co_return;
    while (!queued_.empty()) {
      auto job = std::move(queued_.front());
      queued_.pop_front();
      const auto request = session_->send(std::move(job->request));
      in_flight_.emplace(request, std::move(job));
    }
    const auto now = asio::steady_timer::clock_type::now();
    if (now >= next_ping_) {
      const auto delay = options.ping_interval + options.ping_grace;
      session_->ping(next_ping_id_++, static_cast<std::int32_t>(delay.count()));
      next_ping_ = now + options.ping_interval;
    }
    try {
      while (auto packet = session_->next_packet()) {
        co_await link->transport->send(*packet);
        if (link->closed) co_return;
      }
    } catch (const Error& error) {
      // A link closed on purpose (disconnect, quit) fails its write: not an error.
      if (!link->error && !link->closed) link->error = error;
      co_return;
    }
    if (!queued_.empty()) continue;
    auto deadline = next_ping_;
    if (auto wakeup = session_->wakeup_time())
      deadline = std::min(deadline, steady_deadline(*wakeup));
    co_await wait_for_wake(deadline);
  }
}

asio::awaitable<void> DcConnection::read_loop(std::shared_ptr<DcConnection> self,
                                              std::shared_ptr<Link> link) {
  try {
    for (;;) {
      transport::Frame frame = co_await link->transport->receive();
      if (link->closed) break;
      if (auto* refused = std::get_if<transport::TransportError>(&frame)) {
        link->error = Error(transport_error_text(self->dc_, refused->code));
        link->fatal = true;
        break;
      }
      self->on_packet(*link, std::move(std::get<transport::Packet>(frame).payload));
      self->wake();
    }
  } catch (const Error& error) {
    if (!link->error && !link->closed) link->error = error;
  } catch (const std::system_error& error) {
    if (!link->error && !link->closed) link->error = Error(error.what());
  }
  self->close_link(link);
  self->wake();
}

void DcConnection::on_packet(Link& link, PacketBytes packet) {
  auto events = session_->on_packet(std::move(packet));
  for (auto& event : events) {
    if (!std::holds_alternative<session::Update>(event)) link.answered = true;
    dispatch(event);
  }
}

void DcConnection::dispatch(session::Event& event) {
  if (auto* answered = std::get_if<session::Answered>(&event)) {
    auto it = in_flight_.find(answered->request);
    if (it == in_flight_.end()) return;
    it->second->reply.set(Job::Outcome{std::move(answered->result), std::nullopt});
    in_flight_.erase(it);
  } else if (auto* failed = std::get_if<session::Failed>(&event)) {
    auto it = in_flight_.find(failed->request);
    if (it == in_flight_.end()) return;
    it->second->reply.set(Job::Outcome{std::nullopt, std::move(failed->error)});
    in_flight_.erase(it);
  } else if (auto* update = std::get_if<session::Update>(&event)) {
    try {
      shared_->updates.send(tl::decode<tl::Updates>(update->body.view()));
    } catch (const Error& error) {
      // Not an update batch (or one we cannot read): nothing waits for it.
      spdlog::debug("Telegram DC {} sent an unreadable update: {}", dc_, error.joined());
    }
  }
}

}  // namespace mtproto::net
