#include "service/reading/history_iterator.h"

#include <utility>

#include "mtproto/async/timeout.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/functions/messages_getHistory.h"

namespace service {

namespace tl = mtproto::tl;

HistoryIterator::HistoryIterator(mtproto::net::Client client, ChatAccess access,
                                 HistoryOffset start, std::chrono::steady_clock::duration timeout)
    : client_(std::move(client)), access_(access), offset_(start), timeout_(timeout) {}

asio::awaitable<std::optional<HistoryMessage>> HistoryIterator::next() {
  if (buffered_.empty() && !ended_) co_await fetch();
  if (buffered_.empty()) co_return std::nullopt;
  HistoryMessage message = std::move(buffered_.front());
  buffered_.pop_front();
  co_return message;
}

asio::awaitable<void> HistoryIterator::fetch() {
  tl::messages_getHistory request;
  request.peer = input_peer(access_);
  request.offset_id = offset_.id;
  request.offset_date = offset_.date;
  request.add_offset = offset_.add;
  request.limit = kHistoryPageSize;
  request.max_id = 0;
  request.min_id = 0;
  request.hash = 0;
  const auto answer = co_await mtproto::async::with_timeout(client_.invoke(request), timeout_,
                                                            "Telegram message request timed out");
  HistoryBatch batch = read_history_answer(*answer, kHistoryPageSize);
  for (const auto& delivered : batch.messages) offset_.advance(*delivered.message);
  ended_ = batch.last;
  buffered_ = std::move(batch.messages);
}

}  // namespace service
