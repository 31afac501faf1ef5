#pragma once

#include <asio/awaitable.hpp>

#include "auth/login_status.h"
#include "models/chat_records.h"
#include "models/downloaded_media.h"
#include "models/message_records.h"
#include "models/requests.h"
#include "service/service.h"

// The service operation behind each tool, one function per tool. Each throws mtproto::Error with
// the operation's error chain. They lend `service`: every caller co_awaits them at once.
namespace mcp {

asio::awaitable<auth::LoginStatus> run_status(service::Service& service);
asio::awaitable<models::ChatPage> run_list_chats(service::Service& service,
                                                 models::ListChatsRequest request);
asio::awaitable<models::MessagePage> run_read_chat(service::Service& service,
                                                   models::ReadChatRequest request);
asio::awaitable<models::DownloadedMedia> run_download_media(service::Service& service,
                                                            models::DownloadMediaRequest request);

}  // namespace mcp
