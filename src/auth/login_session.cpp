#include "auth/login_session.h"

#include <cstdint>

#include "auth/telegram.h"
#include "mtproto/error.h"
#include "mtproto/store/records.h"
#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/User.h"
#include "mtproto/tl/api/auth_Authorization.h"
#include "mtproto/tl/api/functions/updates_getState.h"
#include "mtproto/tl/api/updates_State.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace auth {

namespace tl = mtproto::tl;

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> complete_login(const Telegram& telegram,
                                     const tl::auth_authorization& authorization) {
  const auto& store = telegram.session();
  // An empty user object names nobody; the profile request asks for the account later anyway.
  if (const auto* user = tl::as<tl::user>(authorization.user)) {
    std::int64_t subtype = mtproto::store::subtype::Self;
    if (user->bot) subtype |= mtproto::store::subtype::Bot;
    store->put_peer(mtproto::store::PeerInfo{user->id, user->access_hash, subtype});
  }
  const tl::updates_getState get_state;
  const auto answer = co_await telegram.client().invoke(get_state);
  const auto* state = tl::as<tl::updates_state>(answer);
  if (state == nullptr) throw mtproto::Error("Telegram sent no update state");
  store->transaction([&] {
    store->set_update_state(
        mtproto::store::UpdateState{state->pts, state->qts, state->date, state->seq});
    store->set_channel_states({});
  });
}

}  // namespace auth
