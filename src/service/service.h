#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <memory>

#include "auth/login_status.h"
#include "auth/telegram.h"
#include "config/config.h"
#include "models/chat_records.h"
#include "models/downloaded_media.h"
#include "models/message_records.h"
#include "models/requests.h"
#include "mtproto/async/mutex.h"

namespace service {

// The connection slot of a service.
struct ClientState {
  // Empty until the first successful connect; then kept for the life of the service.
  std::unique_ptr<auth::Telegram> telegram;
  // True once an authorization check answered true; the status call stores every answer it
  // gets, false included, so a session signed out elsewhere is checked again.
  bool authorized = false;
};

// The chat service: the configuration plus one lazily connected Telegram client, shared by every
// chat operation of a process. An operation holds the slot's lock from before it connects until
// its last Telegram request has finished, so one service never has two requests in flight and
// callers wait without blocking a thread.
class Service {
 public:
  // The slot, locked for the whole of one operation.
  struct Locked {
    mtproto::async::Mutex::Guard guard;
    ClientState* state = nullptr;
  };

  // Touches nothing outside the process. Connection tasks and lock waits run on `workers`.
  Service(config::Config config, asio::any_io_executor workers);
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  const config::Config& config() const { return config_; }

  asio::awaitable<Locked> lock();

  // The slot's client, checked as signed in: connects when the slot is empty (a failure keeps
  // the slot empty, so the next operation tries again) and runs the authorization check until
  // one has succeeded. Call it after the operation's own argument checks, with the slot locked.
  // `state` by reference: it is the slot of the Locked that the operation holds while it
  // awaits this, as the Service outlives every operation on it.
  asio::awaitable<auth::Telegram*> client(ClientState& state);

  // Whether the session is signed in and as whom. Without a client and without a session file
  // it answers without connecting; otherwise it keeps the client it connects and checks
  // authorization on every call.
  asio::awaitable<auth::LoginStatus> status();

  // One page of the account's chats in Telegram's dialog order, or of those matching
  // `request.query` by name or username. Every argument and the cursor are checked before the
  // slot is locked or anything connects; the returned `next_cursor` continues the walk in any
  // process. Throws mtproto::Error.
  asio::awaitable<models::ChatPage> list_chats(models::ListChatsRequest request);

  // One page of a chat's messages, newest first, chosen by count, unread state or date window,
  // and the read receipt through the page's greatest message ID. Every argument and the cursor
  // are checked before the slot is locked or anything connects; the returned `next_cursor`
  // continues the read in any process with the first page's window and unread snapshot. A
  // receipt that fails fails the call. Throws mtproto::Error.
  asio::awaitable<models::MessagePage> read_chat(models::ReadChatRequest request);

  // Downloads the asset named by `request.asset_id` into the private media cache of the data
  // directory, or returns the cached file. The token and `max_bytes` (default 100 MiB, at most
  // 2 GiB) are checked before the slot is locked; the asset's message is looked up on every
  // call, so a deleted, moved or changed message fails even when its file is cached. No failure
  // leaves a partial or a cache file behind. Throws mtproto::Error.
  asio::awaitable<models::DownloadedMedia> download_media(models::DownloadMediaRequest request);

 private:
  config::Config config_;
  asio::any_io_executor workers_;
  mtproto::async::Mutex client_;
  ClientState state_;
};

}  // namespace service
