#include "mtproto/tl/api/Updates.h"

#include <algorithm>
#include <optional>

#include "auth/telegram.h"
#include "mtproto/tl/api/Update.h"

namespace auth {

namespace {

namespace tl = mtproto::tl;

bool is_login_token(const tl::Ptr<tl::Update>& update) {
  return tl::as<tl::updateLoginToken>(update) != nullptr;
}

bool announces_login_token(const mtproto::net::UpdateBatch& batch) {
  if (const auto* list = tl::as<tl::updates>(batch)) {
    return std::ranges::any_of(list->updates, is_login_token);
  }
  if (const auto* combined = tl::as<tl::updatesCombined>(batch)) {
    return std::ranges::any_of(combined->updates, is_login_token);
  }
  if (const auto* short_update = tl::as<tl::updateShort>(batch)) {
    return is_login_token(short_update->update);
  }
  return false;
}

}  // namespace

asio::awaitable<void> drain_updates(mtproto::net::UpdateReceiver updates,
                                    mtproto::async::Notification login_notify) {
  for (;;) {
    const std::optional<mtproto::net::UpdateBatch> batch = co_await updates.receive();
    if (!batch) co_return;
    if (announces_login_token(*batch)) login_notify.notify();
  }
}

}  // namespace auth
