#include "service/listing/fetch_dialog_page.h"

#include <utility>

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/functions/messages_getDialogs.h"
#include "mtproto/tl/api/functions/messages_getPinnedDialogs.h"
#include "mtproto/tl/api/messages_PeerDialogs.h"
#include "service/listing/dialog_answers.h"
#include "service/listing/dialog_offset.h"
#include "service/listing/main_list_answer.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::int32_t kMainFolder = 0;
constexpr std::int32_t kArchiveFolder = 1;

asio::awaitable<DialogsAnswer> pinned_dialogs(mtproto::net::Client client, std::int32_t folder) {
  tl::messages_getPinnedDialogs request;
  request.folder_id = folder;
  const auto answer = co_await mtproto::async::with_timeout(
      client.invoke(request), kDialogRequestTimeout, "Telegram pinned-dialog request timed out");
  const auto* dialogs = tl::as<tl::messages_peerDialogs>(answer);
  if (dialogs == nullptr) throw mtproto::Error("Telegram sent an unexpected pinned-dialog answer");
  co_return DialogsAnswer{dialogs->dialogs, dialogs->messages, dialogs->users, dialogs->chats};
}

asio::awaitable<DialogPage> pinned_phase(mtproto::net::Client client, DialogOffset offset) {
  DialogsAnswer joined = co_await pinned_dialogs(client, kMainFolder);
  joined.append(co_await pinned_dialogs(client, kArchiveFolder));
  SummarizedDialogs pinned =
      summarize_dialogs(*client.store(), joined, offset, OffsetTracking::Off);
  dedup_chats(pinned.summaries);
  DialogOffset next = after_pinned(offset, pinned.summaries);
  co_return DialogPage{std::move(next), std::move(pinned.summaries), false};
}

asio::awaitable<MainListAnswer> request_main_list(mtproto::net::Client client, DialogOffset offset,
                                                  std::int32_t page_size) {
  tl::messages_getDialogs request;
  request.exclude_pinned = true;
  request.offset_date = offset.date;
  request.offset_id = offset.message;
  request.offset_peer = input_peer(offset);
  request.limit = page_size;
  request.hash = 0;
  const auto answer = co_await mtproto::async::with_timeout(
      client.invoke(request), kDialogRequestTimeout, "Telegram dialog request timed out");
  co_return read_main_list_answer(answer, page_size);
}

asio::awaitable<DialogPage> main_list_page(mtproto::net::Client client, DialogOffset offset,
                                           std::int32_t page_size) {
  MainListAnswer page = co_await request_main_list(client, offset, page_size);
  const std::size_t folders = folder_rows(page.answer);
  if (!page.exhausted && folders > 0 && folders == page.answer.dialogs.size()) {
    // Telegram may count the archive's row among `limit`: a page that held nothing else moves no
    // offset, so it is asked for again with room for the row besides the dialogs it lacks.
    page =
        co_await request_main_list(client, offset, page_size + static_cast<std::int32_t>(folders));
  }
  SummarizedDialogs summarized =
      summarize_dialogs(*client.store(), page.answer, offset, OffsetTracking::On);
  check_progress(offset, summarized.offset, page.exhausted);
  co_return DialogPage{std::move(summarized.offset), std::move(summarized.summaries),
                       page.exhausted};
}

}  // namespace

asio::awaitable<DialogPage> fetch_dialog_page(mtproto::net::Client client, DialogOffset offset,
                                              std::int32_t page_size) {
  if (!offset.pinned_loaded) co_return co_await pinned_phase(std::move(client), std::move(offset));
  co_return co_await main_list_page(std::move(client), std::move(offset), page_size);
}

}  // namespace service
