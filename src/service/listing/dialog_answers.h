#pragma once

#include <vector>

#include "models/chat_records.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/Dialog.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/User.h"
#include "service/tokens/cursors.h"

namespace mtproto::store {
class SessionStore;
}

// Telegram's dialogs answers turned into chat summaries, and the offset of the dialog list that
// goes with them.
namespace service {

// The four lists of one dialogs answer; the pinned dialogs of both folders are joined into one.
struct DialogsAnswer {
  std::vector<mtproto::tl::Ptr<mtproto::tl::Dialog>> dialogs;
  std::vector<mtproto::tl::Ptr<mtproto::tl::Message>> messages;
  std::vector<mtproto::tl::Ptr<mtproto::tl::User>> users;
  std::vector<mtproto::tl::Ptr<mtproto::tl::Chat>> chats;

  // Appends the lists of `other` after these.
  void append(DialogsAnswer other);
};

// Main-list pages move the offset along and leave out the pinned dialogs already listed; the
// pinned phase does neither.
enum class OffsetTracking { Off, On };

struct SummarizedDialogs {
  std::vector<models::ChatSummary> summaries;  // in Telegram's order, unread counts set
  DialogOffset offset;                         // after the last dialog; as given when not tracked
};

// Writes every user and chat of `answer` into the peer cache (one transaction), then summarizes
// its dialogs in order, leaving out folder entries. Throws mtproto::Error when a dialog's peer
// or its access information is missing from the answer (and from the cache), and the store's
// errors as they are.
SummarizedDialogs summarize_dialogs(mtproto::store::SessionStore& store,
                                    const DialogsAnswer& answer, const DialogOffset& offset,
                                    OffsetTracking tracking);

// `chats` without the later summaries of an `id` seen before.
void dedup_chats(std::vector<models::ChatSummary>& chats);

// The offset for the main list once the pinned dialogs are in: marked loaded, with their IDs.
DialogOffset after_pinned(const DialogOffset& offset,
                          const std::vector<models::ChatSummary>& pinned);

}  // namespace service
