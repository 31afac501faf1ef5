#pragma once

#include "models/chat_records.h"

namespace mtproto::tl {
struct User;
struct Chat;
}  // namespace mtproto::tl

// The chat summary of a peer object from Telegram. Users are users; basic groups and every
// channel object without the broadcast flag (supergroups, gigagroups) are groups; broadcast
// channels are channels. Unread counts are left absent: only the dialog listing knows them.
namespace service {

// Throws mtproto::Error when Telegram's ID has no typed chat ID.
models::ChatSummary summarize_peer(const mtproto::tl::User& user);
models::ChatSummary summarize_peer(const mtproto::tl::Chat& chat);

}  // namespace service
