#pragma once

#include <chrono>
#include <cstdint>

namespace mtproto::session {

// Client message IDs: the server's idea of Unix time in the high 32 bits, a
// fraction of a second below, divisible by 4, strictly increasing. The server
// rejects IDs too far from its clock, so the offset learned from its answers
// (bad_msg_notification 16/17, the key exchange) is added to the local clock.
class MessageIdClock {
 public:
  using Clock = std::chrono::system_clock;

  // Builds the next ID from `now`; the default reads the system clock.
  std::int64_t next(Clock::time_point now = Clock::now());

  // Learns the server's clock from one of its message IDs, received at `now`.
  void sync_to_server(std::int64_t server_msg_id, Clock::time_point now = Clock::now());

  std::chrono::nanoseconds offset() const { return offset_; }
  void set_offset(std::chrono::nanoseconds offset) { offset_ = offset; }

 private:
  std::chrono::nanoseconds offset_{0};
  std::int64_t last_ = 0;
};

// Sequence numbers of one session: twice the count of content-related
// messages sent before, plus one for a content-related message.
class SequenceCounter {
 public:
  enum class Content { Related, Service };

  std::int32_t next(Content content);
  void reset() { content_related_sent_ = 0; }

 private:
  std::int32_t content_related_sent_ = 0;
};

}  // namespace mtproto::session
