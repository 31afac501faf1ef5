#pragma once

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "mtproto/error.h"
#include "mtproto/net/pool_shared.h"
#include "mtproto/net/transport_connection.h"
#include "mtproto/session/session.h"

namespace mtproto::net {

// The one connection of a pool to one data center: it opens the TCP connection
// when there is work, creates the authorization key when the store has none,
// keeps the encrypted session across reconnects (unanswered requests are sent
// again) and pings while open. Everything below runs on its strand; the public
// calls post there and may come from any thread.
class DcConnection : public std::enable_shared_from_this<DcConnection> {
 public:
  DcConnection(std::shared_ptr<detail::PoolShared> shared, std::int32_t dc);

  std::int32_t dc() const { return dc_; }
  const asio::strand<asio::any_io_executor>& strand() const { return strand_; }

  void submit(std::shared_ptr<Job> job);
  // The caller stopped waiting: nothing is reported for the job any more.
  void abandon(std::shared_ptr<Job> job);
  // Closes the open connection; waiting requests open a new one.
  void disconnect();
  // Closes for good; every waiting request fails.
  void quit();

  // The connection task; ends after quit().
  asio::awaitable<void> run();

 private:
  // One open TCP connection; shared with its reader coroutine.
  struct Link {
    std::unique_ptr<TransportConnection> transport;
    bool closed = false;
    std::optional<Error> error;  // why it broke
    bool fatal = false;          // the server refused us: fail the requests, do not retry
    // A request was answered on it (a result or an error). Packets alone do not count: a server
    // that acknowledges and then closes every connection must still be retried ever more slowly.
    bool answered = false;
  };

  bool has_work() const;
  asio::awaitable<void> wait_for_wake(std::optional<asio::steady_timer::time_point> deadline);
  void wake();

  asio::awaitable<void> connect_and_serve();
  asio::awaitable<std::unique_ptr<TransportConnection>> open_transport();
  // `transport` is lent: connect_and_serve co_awaits this at once.
  asio::awaitable<void> start_session(TransportConnection& transport);
  asio::awaitable<void> write_loop(std::shared_ptr<Link> link);
  static asio::awaitable<void> read_loop(std::shared_ptr<DcConnection> self,
                                         std::shared_ptr<Link> link);
  void on_packet(Link& link, PacketBytes packet);
  void dispatch(session::Event& event);
  void close_link(const std::shared_ptr<Link>& link);
  void fail_all(const Error& error);

  std::shared_ptr<detail::PoolShared> shared_;
  std::int32_t dc_;
  asio::strand<asio::any_io_executor> strand_;
  asio::steady_timer wake_timer_;
  bool woken_ = false;
  bool quitting_ = false;

  std::deque<std::shared_ptr<Job>> queued_;
  std::map<session::RequestId, std::shared_ptr<Job>> in_flight_;
  std::optional<session::Session> session_;
  std::shared_ptr<Link> link_;
  std::int64_t next_ping_id_ = 1;
  asio::steady_timer::time_point next_ping_{};
};

}  // namespace mtproto::net
