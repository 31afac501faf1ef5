#include "service/reading/walk_history.h"

#include <utility>

#include "service/messages/message_from_tl.h"

namespace service {

asio::awaitable<WalkedHistory> walk_history(mtproto::net::Client client, ChatAccess access,
                                            std::string chat, WalkRules rules, HistoryOffset start,
                                            std::chrono::steady_clock::duration timeout) {
  WalkedHistory walked{HistoryWalk(rules), {}};
  // Room for a full page at once: growing copies every record and touches fresh memory twice.
  walked.records.reserve(rules.capacity);
  HistoryIterator history(std::move(client), access, start, timeout);
  while (walked.walk.wants_message()) {
    const std::optional<HistoryMessage> next = co_await history.next();
    if (!next) {
      walked.walk.history_ended();
      break;
    }
    if (walked.walk.inspect(facts_of(*next->message)) == HistoryWalk::Verdict::Take) {
      walked.records.push_back(message_record(chat, *next->message, *next->peers));
    }
  }
  co_return walked;
}

}  // namespace service
