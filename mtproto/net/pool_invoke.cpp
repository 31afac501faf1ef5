// The request policy of a pool: where a request goes, and what happens when
// Telegram answers that it belongs elsewhere or must wait.
#include <spdlog/spdlog.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <optional>

#include "mtproto/net/pool.h"
#include "mtproto/net/pool_shared.h"
#include "mtproto/net/rpc_policy.h"
#include "mtproto/tl/api/functions/auth_exportAuthorization.h"
#include "mtproto/tl/api/functions/auth_importAuthorization.h"
#include "mtproto/tl/writer.h"

namespace mtproto::net {

namespace {

// Moves between data centers one request may make before it gives up: a loop of
// migrations would otherwise never end.
constexpr int kMaxMoves = 5;

// Copies the home data center's authorization to `dc`.
asio::awaitable<void> import_authorization(std::shared_ptr<detail::PoolShared> shared,
                                           std::int32_t dc) {
  tl::auth_exportAuthorization export_request;
  export_request.dc_id = dc;
  const SharedBytes exported_bytes =
      co_await shared->send(shared->home_dc(), tl::serialize(export_request));
  auto exported = tl::decode_result<tl::auth_exportAuthorization>(exported_bytes.view());
  const auto* authorization = tl::as<tl::auth_exportedAuthorization>(exported);
  if (authorization == nullptr) {
    throw Error("Telegram sent an unexpected answer to an authorization export");
  }
  tl::auth_importAuthorization import_request;
  import_request.id = authorization->id;
  import_request.bytes = authorization->bytes;
  co_await shared->send(dc, tl::serialize(import_request));
  shared->mark_authorization_imported(dc);
}

asio::awaitable<SharedBytes> invoke_with_policy(std::shared_ptr<detail::PoolShared> shared,
                                                Bytes request, RequestTarget target) {
  bool slept = false;
  int moves = 0;
  // The data center Telegram moved the account to. It becomes the stored home only once the home
  // authorization was imported there and it answered this request: until then the stored home
  // and its key stay as they were, so a move that fails leaves the session working.
  std::optional<std::int32_t> new_home;
  for (;;) {
    const std::int32_t home = shared->home_dc();
    std::int32_t dc = home;
    if (new_home) {
      dc = *new_home;
    } else if (target.dc != 0) {
      dc = target.dc;
    }
    if (target.import_authorization && dc != home && !shared->authorization_imported(dc)) {
      try {
        co_await import_authorization(shared, dc);
      } catch (...) {
        rethrow_with_context("Cannot use Telegram data center " + std::to_string(dc));
      }
    }

    RpcReaction reaction;
    std::exception_ptr failure;
    try {
      SharedBytes answer = co_await shared->send(dc, request);
      if (new_home && *new_home != home) {
        spdlog::info("Telegram DC {} is the account's home from now on", *new_home);
        shared->store->set_home_dc(*new_home);
      }
      co_return answer;
    } catch (const Error& error) {
      if (!error.rpc()) throw;
      reaction = react_to(*error.rpc());
      failure = std::current_exception();
    }

    if (auto* move = std::get_if<MoveHome>(&reaction); move && ++moves <= kMaxMoves) {
      spdlog::info("Telegram moved the account to DC {}", move->dc);
      if (target.dc == 0 || target.dc == home) {
        if (target.import_authorization) {
          new_home = move->dc;
        } else {
          // A request that signs its key in by itself (a login token's import) has no
          // authorization to carry along: its new data center is the home at once.
          shared->store->set_home_dc(move->dc);
        }
        target.dc = 0;
      } else {
        target.dc = move->dc;
      }
      continue;
    }
    if (auto* reroute = std::get_if<RerouteRequest>(&reaction); reroute && ++moves <= kMaxMoves) {
      new_home.reset();
      target.dc = reroute->dc;
      continue;
    }
    if (auto* wait = std::get_if<WaitAndRetry>(&reaction);
        wait && !slept && wait->delay <= shared->options.max_flood_sleep) {
      slept = true;
      asio::steady_timer timer(co_await asio::this_coro::executor, wait->delay);
      co_await timer.async_wait(asio::use_awaitable);
      continue;
    }
    std::rethrow_exception(failure);
  }
}

}  // namespace

asio::awaitable<SharedBytes> PoolHandle::invoke(Bytes request, RequestTarget target) const {
  return invoke_with_policy(shared_, std::move(request), target);
}

}  // namespace mtproto::net
