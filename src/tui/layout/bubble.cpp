#include "tui/layout/bubble.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/trim.h"
#include "tui/layout/names.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"

namespace tui::layout {
namespace {

using canvas::Rgb;
using canvas::Span;
using canvas::Style;

// Colours that differ between incoming and outgoing bubbles.
struct Direction {
  Rgb bubble;
  // The time footer and the reply snippet.
  Rgb secondary;
  // Media labels and media descriptions.
  Rgb media;
  Rgb link;
};

constexpr Direction kIncoming{
    {0x18, 0x25, 0x33}, {0x6D, 0x7F, 0x8F}, {0x7E, 0xBE, 0xF0}, {0x6A, 0xB3, 0xF3}};
constexpr Direction kOutgoing{
    {0x2B, 0x52, 0x78}, {0x8A, 0xB2, 0xDB}, {0xBE, 0xDE, 0xFA}, {0xBE, 0xDE, 0xFA}};
// The reply bar and name of an outgoing bubble.
constexpr Rgb kOutgoingReply{0xBE, 0xDE, 0xFA};

constexpr std::array<Rgb, 7> kSenderColours = {{{0xFF, 0x85, 0x78},
                                                {0xFA, 0xB1, 0x60},
                                                {0xB7, 0x98, 0xFF},
                                                {0x80, 0xD4, 0x78},
                                                {0x64, 0xD2, 0xD6},
                                                {0x64, 0xB5, 0xEF},
                                                {0xF0, 0x80, 0xBE}}};

struct MediaDescription {
  std::string_view action;
  std::string_view icon;
};

constexpr MediaDescription kMediaDescriptions[] = {
    {"Poll", "📊"},
    {"Shared venue", "📍"},
    {"Live location", "📍"},
    {"Shared contact", "👤"},
    {"Shared location", "📍"},
    {"Web page preview", "🔗"},
    {"Dice or animated emoji", "🎲"},
    {"Unsupported Telegram media", "❔"},
};

Rgb sender_colour(std::string_view sender_id) {
  return kSenderColours[text::name_color_index(sender_id)];
}

Style coloured(Rgb fg, bool bold = false) { return Style{fg, std::nullopt, bold, false}; }

Line line_of(std::string text, Style style) {
  const std::size_t width = text::str_width(text);
  Line line;
  line.spans.push_back(Span{std::move(text), style});
  line.width = width;
  return line;
}

void append(Line& line, std::string text, Style style) {
  line.width += text::str_width(text);
  line.spans.push_back(Span{std::move(text), style});
}

std::string trimmed(std::string_view text) {
  return std::string(::text::trim_unicode_whitespace(text));
}

Line reply_line(const models::MessageRecord& first, const BubbleInput& bubble,
                const Direction& direction) {
  std::string name = "Reply";
  Rgb name_colour = palette::kAccent;
  std::string snippet = "to an earlier message";
  if (const models::MessageRecord* replied = bubble.replied) {
    name = shown_name(replied->sender ? replied->sender->name.value_or("") : "", "Message");
    if (replied->sender) name_colour = sender_colour(replied->sender->id);
    snippet = trimmed(replied->text);
    if (snippet.empty() && !replied->media.empty()) snippet = media_label(replied->media.front());
    if (snippet.empty() && replied->service_action) snippet = *replied->service_action;
  }
  if (first.outgoing) name_colour = kOutgoingReply;

  const std::size_t t = bubble.max_content;
  std::string shown_name = text::truncate(text::sanitize(name, true), (t - 2) / 2);
  const std::size_t name_width = text::str_width(shown_name);
  const std::size_t snippet_room = t > name_width + 4 ? t - (name_width + 4) : 0;
  std::string shown_snippet = text::truncate(trimmed(text::sanitize(snippet, true)), snippet_room);

  Line line = line_of(text::concat({"▍ ", shown_name}), coloured(name_colour, true));
  append(line, text::concat({"  ", shown_snippet}), coloured(direction.secondary));
  return line;
}

// The message's text as wrapped lines, after `lines` already holds earlier
// content; nothing for a blank text.
void push_text(std::vector<Line>& lines, const models::MessageRecord& message, bool after_text,
               const BubbleInput& bubble, const Direction& direction) {
  std::string text = text::sanitize(message.text, false);
  const std::string_view kept = ::text::trim_unicode_whitespace(text);
  if (kept.empty()) return;
  // Trailing white space goes; leading indentation stays.
  text.resize(static_cast<std::size_t>(kept.data() + kept.size() - text.data()));
  if (after_text) lines.emplace_back();

  std::vector<text::Line> wrapped = text::wrap(text, bubble.max_content);
  const auto first_content = std::find_if(wrapped.begin(), wrapped.end() - 1,
                                          [](const text::Line& line) { return !line.empty(); });
  for (auto it = first_content; it != wrapped.end(); ++it) {
    Line line;
    for (text::Piece& piece : *it) {
      Style style = coloured(palette::kText);
      if (piece.kind == text::Kind::Link) style = Style{direction.link, std::nullopt, false, true};
      if (piece.kind == text::Kind::Mention) style = coloured(direction.link);
      append(line, std::move(piece.text), style);
    }
    lines.push_back(std::move(line));
  }
}

std::vector<Line> content_lines(const BubbleInput& bubble, const Direction& direction) {
  const models::MessageRecord& first = bubble.group.front();
  const std::size_t t = bubble.max_content;
  std::vector<Line> lines;
  if (bubble.show_sender) {
    const std::string name = shown_name(first.sender->name.value_or(""), kDeletedAccount);
    lines.push_back(
        line_of(text::truncate(name, t), coloured(sender_colour(first.sender->id), true)));
  }
  if (first.reply_to_message_id) lines.push_back(reply_line(first, bubble, direction));
  for (const models::MessageRecord& message : bubble.group) {
    for (const models::MediaAsset& asset : message.media) {
      lines.push_back(line_of(text::truncate(media_label(asset), t), coloured(direction.media)));
    }
    if (!message.service_action) continue;
    if (const auto icon = media_description_icon(*message.service_action)) {
      std::string description = text::concat({*icon, " ", *message.service_action});
      lines.push_back(line_of(text::truncate(description, t), coloured(direction.media)));
    }
  }
  bool after_text = false;
  for (const models::MessageRecord& message : bubble.group) {
    const std::size_t before = lines.size();
    push_text(lines, message, after_text, bubble, direction);
    after_text = after_text || lines.size() != before;
  }
  return lines;
}

std::string footer_text(const BubbleInput& bubble) {
  std::string time = bubble.time ? clock_time(*bubble.time) : std::string();
  const bool edited =
      std::any_of(bubble.group.begin(), bubble.group.end(),
                  [](const auto& message) { return message.edited_at.has_value(); });
  return edited ? text::concat({"edited ", time}) : time;
}

// Gives every span the bubble's colour as background.
Row bubble_row(std::vector<Span> spans, Rgb bubble, std::uint16_t indent, std::int32_t message_id) {
  for (Span& span : spans) span.style.bg = bubble;
  return Row{std::move(spans), message_id, indent};
}

}  // namespace

std::optional<std::string_view> media_description_icon(std::string_view action) {
  for (const MediaDescription& description : kMediaDescriptions) {
    if (description.action == action) return description.icon;
  }
  return std::nullopt;
}

Row bubble_edge(std::uint16_t indent, std::size_t content_width, Rgb colour, Edge edge,
                std::optional<std::int32_t> message_id) {
  const bool top = edge == Edge::Top;
  std::string text = top ? "▗" : "▝";
  for (std::size_t i = 0; i < content_width; ++i) text += top ? "▄" : "▀";
  text += top ? "▖" : "▘";
  Row row;
  row.spans.push_back(Span{std::move(text), coloured(colour)});
  row.message_id = message_id;
  row.indent = indent;
  return row;
}

void push_bubble(std::vector<Row>& rows, const BubbleInput& bubble) {
  const models::MessageRecord& first = bubble.group.front();
  const Direction& direction = first.outgoing ? kOutgoing : kIncoming;
  const std::int32_t id = bubble.group.back().id;
  const std::size_t t = bubble.max_content;

  std::vector<Line> lines = content_lines(bubble, direction);
  const std::string footer = footer_text(bubble);
  const std::size_t fw = text::str_width(footer);
  std::size_t widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  const std::size_t last = lines.empty() ? 0 : lines.back().width;
  const bool footer_on_last = last > 0 && last + fw + 2 <= t;
  const std::size_t content =
      std::max<std::size_t>(std::min(t, std::max(widest, footer_on_last ? last + fw + 2 : fw)), 1);
  const std::size_t bubble_width = content + 3;
  const std::uint16_t indent =
      first.outgoing ? static_cast<std::uint16_t>(
                           bubble.width > bubble_width ? bubble.width - bubble_width : 0)
                     : std::uint16_t{1};

  rows.push_back(bubble_edge(indent, content, direction.bubble, Edge::Top, id));
  const Style footer_style = coloured(direction.secondary);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    std::vector<Span> spans;
    spans.reserve(line.spans.size() + 4);
    spans.push_back(Span{" ", {}});
    for (Span& span : line.spans) spans.push_back(std::move(span));
    const bool with_footer = footer_on_last && i + 1 == lines.size();
    const std::size_t used = line.width + (with_footer ? fw : 0);
    if (used < content) spans.push_back(Span{std::string(content - used, ' '), {}});
    if (with_footer) spans.push_back(Span{footer, footer_style});
    spans.push_back(Span{" ", {}});
    rows.push_back(bubble_row(std::move(spans), direction.bubble, indent, id));
  }
  if (!footer_on_last) {
    std::vector<Span> spans;
    spans.push_back(Span{std::string(content > fw ? content - fw + 1 : 1, ' '), {}});
    spans.push_back(Span{footer, footer_style});
    spans.push_back(Span{" ", {}});
    rows.push_back(bubble_row(std::move(spans), direction.bubble, indent, id));
  }
  rows.push_back(bubble_edge(indent, content, direction.bubble, Edge::Bottom, id));
}

}  // namespace tui::layout
