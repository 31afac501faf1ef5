#include "service/chat_state/unread_snapshot.h"

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/InputDialogPeer.h"
#include "mtproto/tl/api/functions/messages_getPeerDialogs.h"
#include "service/chat_state/read_support.h"
#include "service/peers/chat_access.h"
#include "service/resolve/find_dialog.h"

namespace service {

namespace tl = mtproto::tl;

models::UnreadSnapshot unread_snapshot_of(const tl::messages_peerDialogs& answer,
                                          std::int64_t marked_id) {
  ensure_supported_read_peer(marked_id, answer.users, answer.chats);
  const tl::dialog* dialog = find_dialog(answer.dialogs, marked_id);
  if (dialog == nullptr) {
    throw mtproto::Error(
        "Telegram did not return dialog state for this chat; use a chat from list_chats");
  }
  if (dialog->read_inbox_max_id < 0 || dialog->top_message < 0 || dialog->unread_count < 0) {
    throw mtproto::Error("Invalid Telegram unread state");
  }
  return {dialog->read_inbox_max_id, dialog->top_message, dialog->unread_count,
          dialog->unread_mark};
}

asio::awaitable<models::UnreadSnapshot> fetch_unread_snapshot(mtproto::net::Client client,
                                                              std::int64_t marked_id,
                                                              std::int64_t access_hash) {
  tl::messages_getPeerDialogs request;
  auto dialog_peer = tl::make<tl::inputDialogPeer>();
  dialog_peer->peer = input_peer(ChatAccess{marked_id, access_hash});
  request.peers.push_back(std::move(dialog_peer));
  const auto answer = co_await mtproto::async::with_timeout(
      client.invoke(request), kChatStateTimeout, "Telegram chat-state request timed out");
  const auto* dialogs = tl::as<tl::messages_peerDialogs>(answer);
  if (dialogs == nullptr) throw mtproto::Error("Telegram sent an unexpected chat-state answer");
  co_return unread_snapshot_of(*dialogs, marked_id);
}

}  // namespace service
