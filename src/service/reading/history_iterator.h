#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "mtproto/net/client.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "service/peers/chat_access.h"
#include "service/peers/peer_map.h"

// A chat's history, newest first, fetched from Telegram a hundred messages at a time.
namespace service {

inline constexpr std::int32_t kHistoryPageSize = 100;
inline constexpr std::chrono::seconds kHistoryRequestTimeout{45};

// One message with the users and chats of the answer that brought it.
struct HistoryMessage {
  mtproto::tl::Ptr<mtproto::tl::Message> message;
  std::shared_ptr<const PeerMap> peers;
};

// Where the next history request starts: before the last message with a positive ID seen so
// far, skipping the placeholders without an ID that were delivered after it.
struct HistoryOffset {
  std::int32_t id = 0;
  std::int32_t date = 0;  // Unix seconds; with `id` 0, messages older than this
  std::int32_t add = 0;   // messages to skip past `id`

  void advance(const mtproto::tl::Message& delivered);

  bool operator==(const HistoryOffset&) const = default;
};

// The messages of one history answer; `last` when Telegram has no older ones: the answer is
// the whole history, or it holds fewer messages than were asked for.
struct HistoryBatch {
  std::deque<HistoryMessage> messages;
  bool last = false;
};

// Throws mtproto::Error for an answer that is no list of messages.
HistoryBatch read_history_answer(const mtproto::tl::messages_Messages& answer, std::size_t asked);

class HistoryIterator {
 public:
  // Starts at `start`; each history request may take `timeout`.
  HistoryIterator(mtproto::net::Client client, ChatAccess access, HistoryOffset start,
                  std::chrono::steady_clock::duration timeout);

  // The next older message, or nothing once Telegram has no older ones. Throws mtproto::Error
  // "Telegram message request timed out" and the library's errors as they are.
  asio::awaitable<std::optional<HistoryMessage>> next();

 private:
  asio::awaitable<void> fetch();

  mtproto::net::Client client_;
  ChatAccess access_;
  HistoryOffset offset_;
  std::chrono::steady_clock::duration timeout_;
  std::deque<HistoryMessage> buffered_;
  bool ended_ = false;
};

}  // namespace service
