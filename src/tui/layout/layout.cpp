// The walk over a chat's messages: albums become one bubble, a new day gets
// its label, the first unread message its band, a service message a pill;
// consecutive bubbles of one sender share the sender's name.

#include "tui/layout/layout.h"

#include <algorithm>
#include <cstdlib>

#include "tui/layout/bubble.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"

namespace tui::layout {
namespace {

using canvas::Rgb;
using canvas::Span;
using canvas::Style;

constexpr Rgb kUnreadBand{0x19, 0x27, 0x36};
constexpr std::string_view kUnreadText = "Unread messages";
// Bubbles of one sender further apart than this start a new run.
constexpr std::chrono::seconds kRunGap{599};

// The widest content of a bubble in a pane of width columns.
std::size_t max_content(std::uint16_t width) {
  const int w = width;
  const int widest = std::max(6, std::min({std::max(4 * w / 5, 14), w - 3, 78}));
  return static_cast<std::size_t>(widest - 2);
}

// The end of the album that starts at `first`: the messages right after it
// with the same group and direction.
std::size_t group_end(std::span<const models::MessageRecord> messages, std::size_t first) {
  const models::MessageRecord& head = messages[first];
  std::size_t end = first + 1;
  if (!head.grouped_id) return end;
  while (end < messages.size() && messages[end].grouped_id == head.grouped_id &&
         messages[end].outgoing == head.outgoing) {
    ++end;
  }
  return end;
}

bool same_sender(const models::MessageRecord& a, const models::MessageRecord& b) {
  if (!a.sender || !b.sender) return !a.sender && !b.sender;
  return a.sender->id == b.sender->id;
}

bool is_service_notice(std::span<const models::MessageRecord> group) {
  if (group.size() != 1) return false;
  const models::MessageRecord& message = group.front();
  return message.text.empty() && message.media.empty() && message.service_action &&
         !media_description_icon(*message.service_action);
}

void push_blank(std::vector<Row>& rows) { rows.emplace_back(); }

void push_unread_band(std::vector<Row>& rows, std::uint16_t width) {
  const int text_width = static_cast<int>(kUnreadText.size());
  const int left = std::max((width - text_width) / 2, 0);
  const int right = std::max(width - text_width - left, 0);
  const Style band{std::nullopt, kUnreadBand, false, false};
  Row row;
  row.spans.push_back(Span{std::string(static_cast<std::size_t>(left), ' '), band});
  row.spans.push_back(
      Span{std::string(kUnreadText), Style{palette::kAccent, kUnreadBand, true, false}});
  row.spans.push_back(Span{std::string(static_cast<std::size_t>(right), ' '), band});
  push_blank(rows);
  rows.push_back(std::move(row));
  push_blank(rows);
}

// The bubble the previous group left, for deciding whether a run goes on.
struct RunState {
  const models::MessageRecord* first = nullptr;
  std::optional<std::chrono::sys_seconds> date;
};

bool continues_run(const RunState& run, const models::MessageRecord& first,
                   const std::optional<std::chrono::sys_seconds>& date) {
  if (run.first == nullptr || run.first->outgoing != first.outgoing ||
      !same_sender(*run.first, first)) {
    return false;
  }
  if (run.date && date) return std::chrono::abs(*date - *run.date) <= kRunGap;
  return !run.date && !date;
}

const models::MessageRecord* find_message(std::span<const models::MessageRecord> messages,
                                          std::int32_t id) {
  const auto found = std::lower_bound(messages.begin(), messages.end(), id,
                                      [](const models::MessageRecord& message,
                                         std::int32_t wanted) { return message.id < wanted; });
  return found != messages.end() && found->id == id ? &*found : nullptr;
}

bool same_replied(const std::optional<models::MessageRecord>& kept,
                  const models::MessageRecord* replied) {
  return replied ? kept && *kept == *replied : !kept;
}

// The previous layout's bubble made from exactly this input, if any.
BubbleSource* unchanged_bubble(ChatLayout* previous, const BubbleInput& bubble) {
  if (!previous) return nullptr;
  std::vector<BubbleSource>& bubbles = previous->bubbles;
  const std::int32_t first_id = bubble.group.front().id;
  const auto found = std::lower_bound(
      bubbles.begin(), bubbles.end(), first_id,
      [](const BubbleSource& source, std::int32_t id) { return source.first_id < id; });
  if (found == bubbles.end() || found->first_id != first_id ||
      found->show_sender != bubble.show_sender || found->time != bubble.time ||
      !same_replied(found->replied, bubble.replied) ||
      !std::equal(found->group.begin(), found->group.end(), bubble.group.begin(),
                  bubble.group.end())) {
    return nullptr;
  }
  return &*found;
}

// Appends the bubble's rows, taken over from the previous layout when it
// made them from the same input, and records what they were made from.
void add_bubble(ChatLayout& layout, const BubbleInput& bubble, ChatLayout* previous) {
  std::vector<Row>& rows = layout.rows;
  const std::size_t first_row = rows.size();
  if (BubbleSource* kept = unchanged_bubble(previous, bubble)) {
    const auto begin = previous->rows.begin() + static_cast<std::ptrdiff_t>(kept->first_row);
    rows.insert(rows.end(), std::make_move_iterator(begin),
                std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(kept->row_count)));
    kept->first_row = first_row;
    layout.bubbles.push_back(std::move(*kept));
    return;
  }
  push_bubble(rows, bubble);
  BubbleSource source;
  source.first_id = bubble.group.front().id;
  source.group.assign(bubble.group.begin(), bubble.group.end());
  if (bubble.replied) source.replied = *bubble.replied;
  source.time = bubble.time;
  source.show_sender = bubble.show_sender;
  source.first_row = first_row;
  source.row_count = rows.size() - first_row;
  layout.bubbles.push_back(std::move(source));
}

}  // namespace

void push_pill(std::vector<Row>& rows, std::uint16_t width, std::string_view text, Weight weight,
               std::optional<std::int32_t> message_id) {
  const std::size_t room = static_cast<std::size_t>(std::max(width - 8, 1));
  std::string shown = text::truncate(text::sanitize(text, true), room);
  const int shown_width = static_cast<int>(text::str_width(shown));
  Row row;
  row.indent = static_cast<std::uint16_t>(std::max((width - (shown_width + 4)) / 2, 0));
  row.message_id = message_id;
  row.spans.push_back(Span{"▐", Style{palette::kPill}});
  row.spans.push_back(
      Span{text::concat({" ", shown, " "}),
           Style{palette::kPillText, palette::kPill, weight == Weight::Bold, false}});
  row.spans.push_back(Span{"▌", Style{palette::kPill}});
  push_blank(rows);
  rows.push_back(std::move(row));
  push_blank(rows);
}

ChatLayout layout_messages(const Conversation& chat, std::uint16_t width, const Calendar& calendar,
                           ChatLayout* previous) {
  ChatLayout layout;
  layout.version = chat.version;
  layout.width = width;
  layout.today = calendar.today;
  layout.unread_marker = chat.unread_marker;
  // Bubbles of another width are laid out differently.
  if (previous && previous->width != width) previous = nullptr;
  std::vector<Row>& rows = layout.rows;
  const std::span<const models::MessageRecord> messages = chat.messages;
  const std::size_t widest = max_content(width);

  push_blank(rows);
  // The local date of the last dated group, while the groups since had dates.
  std::chrono::year_month_day last_day{};
  bool day_shown = false;
  bool previous_dated = false;
  RunState run;
  for (std::size_t begin = 0; begin < messages.size();) {
    const std::size_t end = group_end(messages, begin);
    const std::span<const models::MessageRecord> group = messages.subspan(begin, end - begin);
    begin = end;
    const models::MessageRecord& first = group.front();

    const std::optional<std::chrono::sys_seconds> date = parse_rfc3339(first.date);
    std::optional<LocalTime> time;
    if (date) {
      time = local_time(calendar, *date);
      if (!day_shown || last_day != time->date) {
        push_pill(rows, width, day_label(time->date, calendar.today), Weight::Bold, std::nullopt);
        last_day = time->date;
        day_shown = true;
        run = {};
      }
    } else {
      // The next dated group shows its day again.
      day_shown = false;
      if (previous_dated) run = {};
    }
    previous_dated = date.has_value();

    if (chat.unread_marker && std::any_of(group.begin(), group.end(), [&](const auto& message) {
          return message.id == *chat.unread_marker;
        })) {
      push_unread_band(rows, width);
      layout.unread_row = rows.size() - 2;
      run = {};
    }

    if (is_service_notice(group)) {
      push_pill(rows, width, *first.service_action, Weight::Regular, first.id);
      run = {};
      continue;
    }

    const bool starts_run = !continues_run(run, first, date);
    BubbleInput bubble;
    bubble.group = group;
    if (first.reply_to_message_id) {
      bubble.replied = find_message(messages, *first.reply_to_message_id);
    }
    bubble.time = time;
    bubble.show_sender = starts_run && chat.kind == "group" && !first.outgoing && first.sender;
    bubble.width = width;
    bubble.max_content = widest;
    add_bubble(layout, bubble, previous);
    run = RunState{&first, date};
  }
  push_blank(rows);
  return layout;
}

}  // namespace tui::layout
