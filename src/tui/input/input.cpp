#include "tui/input/input.h"

#include <algorithm>
#include <array>

#include "mtproto/utf8.h"

namespace tui::input {
namespace {

constexpr std::array<std::uint8_t, 6> kPasteEnd = {0x1B, '[', '2', '0', '1', '~'};

// The length of the longest proper prefix of the paste-end sequence that
// bytes end with: those bytes may be the start of the end sequence, split
// across chunks.
std::size_t partial_end_length(std::span<const std::uint8_t> bytes) {
  for (std::size_t k = std::min(kPasteEnd.size() - 1, bytes.size()); k > 0; --k) {
    if (std::equal(kPasteEnd.begin(), kPasteEnd.begin() + static_cast<std::ptrdiff_t>(k),
                   bytes.end() - static_cast<std::ptrdiff_t>(k))) {
      return k;
    }
  }
  return 0;
}

}  // namespace

std::vector<Event> Decoder::feed(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Event> events;
  decode(events, Flush::No);
  if (!paste_ && !pending_.empty()) {
    pending_since_ = now;
  } else {
    pending_since_.reset();
  }
  return events;
}

std::vector<Event> Decoder::feed(std::string_view bytes, Clock::time_point now) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), now);
}

std::span<const std::uint8_t> Decoder::unread() const {
  return std::span<const std::uint8_t>(pending_).subspan(head_);
}

void Decoder::decode(std::vector<Event>& events, Flush flush) {
  for (;;) {
    if (paste_) {
      if (!continue_paste(events)) break;
      continue;
    }
    if (head_ == pending_.size()) break;
    Step step = decode_step(unread(), flush);
    if (step.kind == Step::Kind::Incomplete) break;
    head_ += step.bytes;
    if (step.kind == Step::Kind::Emit) {
      events.push_back(std::move(step.event));
    } else if (step.kind == Step::Kind::PasteStart) {
      paste_.emplace();
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
  head_ = 0;
}

bool Decoder::continue_paste(std::vector<Event>& events) {
  const std::span<const std::uint8_t> bytes = unread();
  const auto end = std::search(bytes.begin(), bytes.end(), kPasteEnd.begin(), kPasteEnd.end());
  if (end == bytes.end()) {
    const std::size_t keep = partial_end_length(bytes);
    append_to_paste(bytes.first(bytes.size() - keep));
    head_ += bytes.size() - keep;
    return false;
  }
  const auto content = static_cast<std::size_t>(end - bytes.begin());
  append_to_paste(bytes.first(content));
  head_ += content + kPasteEnd.size();
  events.push_back(Paste{mtproto::utf8::repair(*paste_)});
  paste_.reset();
  return true;
}

void Decoder::append_to_paste(std::span<const std::uint8_t> bytes) {
  const std::size_t room = kMaxPasteBytes - paste_->size();
  const std::size_t n = std::min(room, bytes.size());
  paste_->append(reinterpret_cast<const char*>(bytes.data()), n);
}

std::optional<Decoder::Clock::time_point> Decoder::flush_deadline() const {
  if (!pending_since_) return std::nullopt;
  return *pending_since_ + kEscTimeout;
}

std::vector<Event> Decoder::flush_if_due(Clock::time_point now) {
  std::vector<Event> events;
  const auto deadline = flush_deadline();
  if (!deadline || now < *deadline) return events;
  decode(events, Flush::Yes);
  pending_since_.reset();
  return events;
}

}  // namespace tui::input
