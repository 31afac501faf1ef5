#pragma once

// The rows a chat scrolls through: day labels, the "Unread messages" band,
// service notices as pills, and message bubbles with sender names, reply
// quotes, media labels, wrapped text and a time footer. The layout depends
// only on the messages, the pane width and the calendar, so the chat pane
// keeps it until one of them changes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/message_records.h"
#include "tui/canvas/canvas.h"
#include "tui/layout/calendar.h"

namespace tui::layout {

// One line inside a bubble.
struct Line {
  std::vector<canvas::Span> spans;
  // Columns: the sum of the spans' widths.
  std::size_t width = 0;
};

// One screen row of the chat.
struct Row {
  std::vector<canvas::Span> spans;
  // The message the row belongs to; absent for blank rows, day labels and
  // the unread band.
  std::optional<std::int32_t> message_id;
  // The column where the first span starts, within the pane.
  std::uint16_t indent = 0;

  friend bool operator==(const Row&, const Row&) = default;
};

// What one bubble was made from: a later layout of the same chat takes over
// its rows while all of it is unchanged.
struct BubbleSource {
  // The ID of the group's first message, which finds the bubble again.
  std::int32_t first_id = 0;
  std::vector<models::MessageRecord> group;
  std::optional<models::MessageRecord> replied;
  std::optional<LocalTime> time;
  bool show_sender = false;
  // Its rows in the layout.
  std::size_t first_row = 0;
  std::size_t row_count = 0;
};

struct ChatLayout {
  // The row of the "Unread messages" band.
  std::optional<std::size_t> unread_row;
  // From the top.
  std::vector<Row> rows;
  // What it was made for.
  std::uint64_t version = 0;
  std::uint16_t width = 0;
  std::chrono::year_month_day today;
  std::optional<std::int32_t> unread_marker;
  // Its bubbles, in order.
  std::vector<BubbleSource> bubbles;
};

// What the layout reads of a chat.
struct Conversation {
  // The chat's kind: sender names show only in groups.
  std::string_view kind;
  // Oldest first.
  std::span<const models::MessageRecord> messages;
  // The first unread message.
  std::optional<std::int32_t> unread_marker;
  std::uint64_t version = 0;
};

// previous, when given, is an earlier layout of the same chat: the rows of
// its bubbles whose input did not change are moved over instead of being made
// again (wrapping is what costs), when it was made for the same width.
ChatLayout layout_messages(const Conversation& chat, std::uint16_t width, const Calendar& calendar,
                           ChatLayout* previous = nullptr);

// "📷 Photo · 1280×720 · 245 KB".
std::string media_label(const models::MediaAsset& asset);

enum class Edge : std::uint8_t { Top, Bottom };

// The rounded top or bottom edge of a bubble whose content is content_width
// columns wide.
Row bubble_edge(std::uint16_t indent, std::size_t content_width, canvas::Rgb colour, Edge edge,
                std::optional<std::int32_t> message_id);

enum class Weight : std::uint8_t { Regular, Bold };

// Appends a blank row, a pill with the text centred in width columns, and a
// blank row.
void push_pill(std::vector<Row>& rows, std::uint16_t width, std::string_view text, Weight weight,
               std::optional<std::int32_t> message_id);

}  // namespace tui::layout
