#include "service/chat_id.h"

#include <charconv>
#include <stdexcept>

#include "mtproto/error.h"

namespace service {
namespace {

constexpr std::int64_t kChannelBase = 1000000000000;
constexpr std::int64_t kMaxNumber = 3000000000000;
constexpr std::int64_t kMaxUser = (std::int64_t{1} << 40) - 1;
constexpr std::int64_t kMaxBasicGroup = 999999999999;
// Channel numbers between these two are not valid Telegram channel IDs.
constexpr std::int64_t kLowChannelsEnd = 997852516352;
constexpr std::int64_t kHighChannelsStart = 1002147483649;

constexpr std::string_view kOutOfRange = "Typed chat ID is outside Telegram's valid range";

// A signed 64-bit decimal: an optional sign and one or more ASCII digits, nothing else.
std::int64_t parse_number(std::string_view text) {
  const auto fail = [](std::string reason) {
    throw mtproto::Error(std::move(reason))
        .with_context("Invalid typed chat ID: expected a positive integer");
  };
  if (text.empty()) fail("cannot parse integer from empty string");
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty()) fail("invalid digit found in string");
  std::uint64_t magnitude = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') fail("invalid digit found in string");
  }
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  constexpr std::uint64_t kPositiveLimit = INT64_MAX;
  if (result.ec == std::errc::result_out_of_range ||
      magnitude > kPositiveLimit + (negative ? 1 : 0)) {
    fail(negative ? "number too small to fit in target type"
                  : "number too large to fit in target type");
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
}

}  // namespace

std::optional<std::int64_t> parse_chat_id(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, colon);
  if (kind != "user" && kind != "chat" && kind != "channel") return std::nullopt;
  const std::int64_t number = parse_number(text.substr(colon + 1));
  if (number < 1 || number > kMaxNumber) throw mtproto::Error(std::string(kOutOfRange));
  if (kind == "user") {
    if (number > kMaxUser) throw mtproto::Error(std::string(kOutOfRange));
    return number;
  }
  if (kind == "chat") {
    if (number > kMaxBasicGroup) throw mtproto::Error(std::string(kOutOfRange));
    return -number;
  }
  if (number > kLowChannelsEnd && number < kHighChannelsStart) {
    throw mtproto::Error(std::string(kOutOfRange));
  }
  return -(kChannelBase + number);
}

std::string chat_id(std::int64_t marked_id) {
  if (marked_id >= 1 && marked_id <= (std::int64_t{1} << 40)) {
    return "user:" + std::to_string(marked_id);
  }
  if (marked_id < -kMaxBasicGroup) {
    if (marked_id == -kChannelBase) throw std::logic_error("marked peer ID of channel number 0");
    // Written so that no value of the 64-bit range overflows.
    return "channel:" + std::to_string(-(marked_id + kChannelBase));
  }
  return "chat:" + std::to_string(-marked_id);
}

}  // namespace service
