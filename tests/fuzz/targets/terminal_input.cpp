// The terminal UI's input decoder on raw terminal bytes, in the pieces and at the pauses the
// input thread and the run loop give it: the decoder is fed piece by piece, and after a piece
// whose first byte is odd the wait for an unfinished sequence runs out. Every step it takes
// consumes bytes within what is pending, flushing leaves nothing waiting, and what it reports
// is text a terminal may show.
#include <chrono>
#include <variant>
#include <vector>

#include "fuzz/targets.h"
#include "mtproto/utf8.h"
#include "tui/input/input.h"

namespace fuzz {
namespace {

using tui::input::Decoder;
using tui::input::Flush;
using tui::input::Step;

void check_events(const std::vector<tui::input::Event>& events) {
  for (const tui::input::Event& event : events) {
    if (const auto* paste = std::get_if<tui::input::Paste>(&event)) {
      fuzz_check(mtproto::utf8::is_valid(paste->text), "a paste that is not UTF-8");
      fuzz_check(paste->text.size() <= 3 * tui::input::kMaxPasteBytes, "a paste past its cut");
    } else if (const auto* key = std::get_if<tui::input::Key>(&event)) {
      const char32_t c = key->code.ch;
      fuzz_check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "a key that is no character");
    }
  }
}

void check_step(Input pending) {
  for (const Flush flush : {Flush::No, Flush::Yes}) {
    const Step step = tui::input::decode_step(pending, flush);
    if (step.kind == Step::Kind::Incomplete) {
      fuzz_check(flush == Flush::No, "a flushed step still waits for more");
      continue;
    }
    fuzz_check(step.bytes >= 1 && step.bytes <= pending.size(), "a step outside the pending bytes");
  }
}

}  // namespace

void terminal_input(Input data) {
  if (!data.empty()) check_step(data);
  Decoder decoder;
  Decoder::Clock::time_point now{};
  Chunks chunks(data);
  while (!chunks.done()) {
    const Input piece = chunks.next();
    check_events(decoder.feed(piece, now));
    if (!piece.empty() && (piece[0] & 1) != 0) {
      now += tui::input::kEscTimeout;
      check_events(decoder.flush_if_due(now));
      fuzz_check(decoder.in_paste() || !decoder.pending_since(),
                 "bytes left waiting after a flush");
    }
    now += std::chrono::milliseconds(1);
  }
  now += tui::input::kEscTimeout;
  check_events(decoder.flush_if_due(now));
}

}  // namespace fuzz
