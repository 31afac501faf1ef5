#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <vector>

#include "models/chat_records.h"
#include "mtproto/net/client.h"
#include "service/tokens/cursors.h"

// Paging through Telegram's dialog list: first the pinned dialogs of the main list and the
// archive, then the main list without them, page by page. Listing and chat resolution share it.
namespace service {

// Each pinned-dialog and dialog request gets this long.
inline constexpr std::chrono::seconds kDialogRequestTimeout{45};

struct DialogPage {
  DialogOffset offset;                         // where the next page begins
  std::vector<models::ChatSummary> summaries;  // in Telegram's order, unread counts set
  bool exhausted = false;                      // the main list has been fetched to its end
};

// The next page after `offset`. Before the pinned dialogs are loaded this is the pinned phase
// (two requests, `page_size` unused); afterwards one main-list request of `page_size` dialogs.
// Every user and chat of every answer goes into the peer cache. Throws mtproto::Error with the
// timeout, pagination and missing-peer messages, and the library's errors as they are.
asio::awaitable<DialogPage> fetch_dialog_page(mtproto::net::Client client, DialogOffset offset,
                                              std::int32_t page_size);

}  // namespace service
