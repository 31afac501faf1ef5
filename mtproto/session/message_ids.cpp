#include "mtproto/session/message_ids.h"

namespace mtproto::session {

namespace {

std::int64_t to_message_id(std::chrono::nanoseconds since_epoch) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto fraction = since_epoch - seconds;
  // The fraction of a second scaled to 32 bits, with the two low bits clear.
  const auto low = static_cast<std::uint64_t>(fraction.count()) * (1ull << 32) / 1'000'000'000ull;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(seconds.count()) << 32) |
                                   (low & ~std::uint64_t{3}));
}

}  // namespace

std::int64_t MessageIdClock::next(Clock::time_point now) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()) + offset_;
  std::int64_t id = to_message_id(since_epoch);
  if (id <= last_) id = last_ + 4;
  last_ = id;
  return id;
}

void MessageIdClock::sync_to_server(std::int64_t server_msg_id, Clock::time_point now) {
  const auto server_seconds = static_cast<std::uint64_t>(server_msg_id) >> 32;
  const auto server_time = std::chrono::seconds(server_seconds);
  const auto local = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  offset_ = std::chrono::duration_cast<std::chrono::nanoseconds>(server_time) - local;
}

std::int32_t SequenceCounter::next(Content content) {
  if (content == Content::Service) return content_related_sent_ * 2;
  return content_related_sent_++ * 2 + 1;
}

}  // namespace mtproto::session
