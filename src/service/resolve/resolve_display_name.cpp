#include <fmt/format.h>

#include <utility>
#include <vector>

#include "mtproto/error.h"
#include "service/chats/search_text.h"
#include "service/listing/chat_listing.h"
#include "service/listing/fetch_dialog_page.h"
#include "service/resolve/find_chat_access.h"
#include "service/resolve/resolve_chat.h"
#include "service/resolve/select_chat.h"

namespace service {

// The walk goes on after a first match, to the end of the list, so that namesakes are seen.
asio::awaitable<ResolvedChat> resolve_display_name(mtproto::net::Client client, std::string name) {
  const std::string query = normalize(name);
  std::vector<models::ChatSummary> candidates;
  DialogOffset offset;
  bool exhausted = false;
  for (int fetches = 0; fetches < kMaxDialogFetches && !exhausted; ++fetches) {
    DialogPage page = co_await fetch_dialog_page(client, std::move(offset), kDialogPageSize);
    for (auto& chat : page.summaries) {
      if (chat_matches(chat, query)) candidates.push_back(std::move(chat));
    }
    offset = std::move(page.offset);
    exhausted = page.exhausted;
  }
  if (!exhausted) {
    throw mtproto::Error(fmt::format(
        "Name lookup reached {} dialogs; use list_chats with query and follow next_cursor, then "
        "read by typed chat ID to avoid an ambiguous match",
        kDialogWalkReach));
  }
  models::ChatSummary chosen = select_chat(std::move(candidates), query);
  const ChatAccess access = co_await find_chat_access(std::move(client), chosen.id);
  co_return ResolvedChat{std::move(chosen), access};
}

}  // namespace service
