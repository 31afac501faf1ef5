#include "service/listing/main_list_answer.h"

#include <algorithm>

#include "mtproto/error.h"

namespace service {

namespace tl = mtproto::tl;

MainListAnswer read_main_list_answer(const tl::Ptr<tl::messages_Dialogs>& answer,
                                     std::int32_t page_size) {
  if (const auto* whole = tl::as<tl::messages_dialogs>(answer)) {
    return {{whole->dialogs, whole->messages, whole->users, whole->chats}, true};
  }
  if (const auto* slice = tl::as<tl::messages_dialogsSlice>(answer)) {
    const bool short_page = slice->dialogs.size() < static_cast<std::size_t>(page_size);
    return {{slice->dialogs, slice->messages, slice->users, slice->chats}, short_page};
  }
  throw mtproto::Error("Telegram returned an unexpected dialog cache response");
}

std::size_t folder_rows(const DialogsAnswer& answer) {
  return static_cast<std::size_t>(
      std::count_if(answer.dialogs.begin(), answer.dialogs.end(),
                    [](const auto& dialog) { return tl::as<tl::dialog>(dialog) == nullptr; }));
}

void check_progress(const DialogOffset& before, const DialogOffset& after, bool exhausted) {
  const bool moved =
      after.chat != before.chat || after.date != before.date || after.message != before.message;
  if (!moved && !exhausted) {
    throw mtproto::Error("Telegram dialog pagination made no progress; retry without cursor");
  }
}

}  // namespace service
