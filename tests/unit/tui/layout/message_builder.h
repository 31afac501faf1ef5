#pragma once

// Messages for the layout and chat pane tests, built in one expression:
// Msg(3, "2024-05-01T11:00:00Z", "hi").from("user:5", "Alice").replying_to(2)

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "models/message_records.h"

namespace tui::layout::testing {

struct Msg {
  models::MessageRecord record;

  Msg(std::int32_t id, std::string date, std::string text = "") {
    record.id = id;
    record.date = std::move(date);
    record.text = std::move(text);
  }

  Msg& outgoing() {
    record.outgoing = true;
    return *this;
  }
  Msg& from(std::string id, std::optional<std::string> name) {
    record.sender = models::SenderSummary{std::move(id), std::move(name), std::nullopt};
    return *this;
  }
  Msg& replying_to(std::int32_t id) {
    record.reply_to_message_id = id;
    return *this;
  }
  Msg& edited() {
    record.edited_at = "2024-05-01T12:00:00Z";
    return *this;
  }
  Msg& in_album(std::string group) {
    record.grouped_id = std::move(group);
    return *this;
  }
  Msg& with(models::MediaAsset asset) {
    record.media.push_back(std::move(asset));
    return *this;
  }
  Msg& action(std::string text) {
    record.service_action = std::move(text);
    return *this;
  }

  operator models::MessageRecord() const { return record; }
};

inline models::MediaAsset media(std::string kind) {
  models::MediaAsset asset;
  asset.asset_id = "asset";
  asset.kind = std::move(kind);
  return asset;
}

}  // namespace tui::layout::testing
