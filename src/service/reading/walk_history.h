#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "models/message_records.h"
#include "mtproto/net/client.h"
#include "service/peers/chat_access.h"
#include "service/reading/history_iterator.h"
#include "service/reading/history_walk.h"

namespace service {

// A finished walk and the records of the messages it took, newest first.
struct WalkedHistory {
  HistoryWalk walk;
  std::vector<models::MessageRecord> records;
};

// Walks the history of the chat `access` names from `start` by `rules`, each history request
// taking at most `timeout`, and makes a record of each message taken, labelled with the typed
// chat ID `chat`. Throws mtproto::Error: a history request's failure or timeout, or a record
// that cannot be made.
asio::awaitable<WalkedHistory> walk_history(mtproto::net::Client client, ChatAccess access,
                                            std::string chat, WalkRules rules, HistoryOffset start,
                                            std::chrono::steady_clock::duration timeout);

}  // namespace service
