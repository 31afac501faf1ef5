#include "service/peers/chat_id.h"

#include "mtproto/error.h"
#include "text/decimal.h"

namespace service {

namespace {

constexpr std::int64_t kChannelOffset = 1'000'000'000'000;
constexpr std::int64_t kMaxTypedNumber = 3'000'000'000'000;
constexpr std::int64_t kMaxUser = (std::int64_t{1} << 40) - 1;
constexpr std::int64_t kMaxChat = 999'999'999'999;
// Channel numbers skip the range that would collide with other marked IDs.
constexpr std::int64_t kChannelGapStart = 997'852'516'352;
constexpr std::int64_t kChannelGapEnd = 1'002'147'483'649;

constexpr const char* kOutOfRange = "Typed chat ID is outside Telegram's valid range";

bool is_valid_channel_number(std::int64_t n) {
  return (n >= 1 && n <= kChannelGapStart) || (n >= kChannelGapEnd && n <= kMaxTypedNumber);
}

}  // namespace

std::optional<std::int64_t> parse_chat_id(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, colon);
  if (kind != "user" && kind != "chat" && kind != "channel") return std::nullopt;

  std::int64_t n = 0;
  try {
    n = ::text::parse_decimal<std::int64_t>(text.substr(colon + 1));
  } catch (const ::text::InvalidNumber& error) {
    throw mtproto::Error(error.what())
        .with_context("Invalid typed chat ID: expected a positive integer");
  }
  if (n < 1 || n > kMaxTypedNumber) throw mtproto::Error(kOutOfRange);

  if (kind == "user") {
    if (n > kMaxUser) throw mtproto::Error(kOutOfRange);
    return n;
  }
  if (kind == "chat") {
    if (n > kMaxChat) throw mtproto::Error(kOutOfRange);
    return -n;
  }
  if (!is_valid_channel_number(n)) throw mtproto::Error(kOutOfRange);
  return -(kChannelOffset + n);
}

std::string chat_id(std::int64_t marked_peer_id) {
  const std::int64_t m = marked_peer_id;
  if (m >= 1 && m <= (std::int64_t{1} << 40)) return "user:" + std::to_string(m);
  // Below -999999999999 only channels live; the most negative value has no negation.
  if (m < -kMaxChat && m != std::numeric_limits<std::int64_t>::min()) {
    const std::int64_t n = -m - kChannelOffset;
    if (n >= 1) return "channel:" + std::to_string(n);
  }
  if (m < 0 && m >= -kMaxChat) return "chat:" + std::to_string(-m);
  throw mtproto::Error("Telegram sent a peer ID that no typed chat ID can name: " +
                       std::to_string(m));
}

}  // namespace service
