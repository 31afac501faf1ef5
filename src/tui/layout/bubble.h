#pragma once

// One message bubble: an album or a single message, as rows of the chat.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/message_records.h"
#include "tui/layout/calendar.h"
#include "tui/layout/layout.h"

namespace tui::layout {

struct BubbleInput {
  // The messages of the bubble, oldest first; the first gives the direction,
  // sender, reply and time, the last tags the rows.
  std::span<const models::MessageRecord> group;
  // The loaded message the first one replies to, if it replies to one that
  // is loaded.
  const models::MessageRecord* replied = nullptr;
  // The first message's local time; absent when its date does not read.
  std::optional<LocalTime> time;
  // Whether the bubble opens with its sender's name.
  bool show_sender = false;
  // The pane width and the widest content of a bubble.
  std::uint16_t width = 0;
  std::size_t max_content = 0;
};

void push_bubble(std::vector<Row>& rows, const BubbleInput& bubble);

// The icon of a service action that describes media the message has no asset
// for ("Poll", "Shared venue", ...); nothing for any other action.
std::optional<std::string_view> media_description_icon(std::string_view action);

}  // namespace tui::layout
