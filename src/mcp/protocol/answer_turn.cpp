#include "mcp/protocol/session.h"

namespace mcp::protocol {

// The oldest request still unanswered may go on while the backlog is within its bound; the ones
// behind it wait until they are the oldest. The answer of the one going on is queued before the
// next becomes the oldest, so each sees the backlog its predecessors left.
asio::awaitable<void> Session::wait_turn(std::shared_ptr<Session> self,
                                         std::shared_ptr<InFlight> entry) {
  for (;;) {
    bool first = false;
    {
      const std::lock_guard lock(self->mutex_);
      first = self->in_flight_.front() == entry;
      if (first && !self->backlog_over_bound()) co_return;
    }
    if (first) {
      co_await self->first_room_.wait();
    } else {
      co_await entry->first.wait();
    }
  }
}

}  // namespace mcp::protocol
