// One decoding step at the head of the pending input bytes: which key, mouse
// report or paste start the head is, and how many bytes it takes.

#include <string_view>

#include "mtproto/utf8.h"
#include "text/decimal.h"
#include "tui/input/input.h"

namespace tui::input {
namespace {

using Bytes = std::span<const std::uint8_t>;
using K = KeyCode::Kind;

constexpr std::uint8_t kEsc = 0x1B;

Step emit(KeyCode code, std::size_t bytes) { return {Step::Kind::Emit, bytes, Key{code}}; }
Step emit(Mouse mouse, std::size_t bytes) { return {Step::Kind::Emit, bytes, mouse}; }
Step skip(std::size_t bytes) { return {Step::Kind::Skip, bytes, {}}; }
Step incomplete() { return {Step::Kind::Incomplete, 0, {}}; }

std::string_view as_text(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Numbers inside sequences are plain ASCII, so a piece that is not valid UTF-8
// cannot read either: the digit check refuses every byte of 0x80 or more.
std::optional<std::uint16_t> read_number(Bytes bytes) {
  return ::text::try_parse_decimal<std::uint16_t>(as_text(bytes));
}

std::uint16_t from_one_based(std::uint16_t n) {
  return n == 0 ? 0 : static_cast<std::uint16_t>(n - 1);
}

// ESC [ < button ; column ; row, then M (press) or m (release).
Step mouse_report(Bytes params, std::uint8_t final_byte, std::size_t consumed) {
  const std::vector<std::uint16_t> numbers = parse_params(params);
  if (numbers.size() != 3) return skip(consumed);
  // Shift, alt and control (4, 8, 16) do not change what a click means.
  const std::uint16_t button = numbers[0] & 0xFFE3;
  const bool press = final_byte == 'M';
  const bool report = press || final_byte == 'm';
  std::optional<MouseKind> kind;
  if (button == 0 && press) {
    kind = MouseKind::Click;
  } else if (button == 64 && report) {
    kind = MouseKind::WheelUp;
  } else if (button == 65 && report) {
    kind = MouseKind::WheelDown;
  }
  if (!kind) return skip(consumed);
  return emit(Mouse{from_one_based(numbers[1]), from_one_based(numbers[2]), *kind}, consumed);
}

std::optional<K> tilde_key(std::uint16_t number) {
  switch (number) {
    case 1:
    case 7:
      return K::Home;
    case 3:
      return K::Delete;
    case 4:
    case 8:
      return K::End;
    case 5:
      return K::PageUp;
    case 6:
      return K::PageDown;
    default:
      return std::nullopt;
  }
}

std::optional<K> cursor_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return K::Up;
    case 'B':
      return K::Down;
    case 'C':
      return K::Right;
    case 'D':
      return K::Left;
    case 'F':
      return K::End;
    case 'H':
      return K::Home;
    default:
      return std::nullopt;
  }
}

// ESC [, parameter bytes (any values), one final byte in 0x40-0x7E.
Step csi_step(Bytes pending, Flush flush) {
  std::size_t end = 2;
  while (end < pending.size() && (pending[end] < 0x40 || pending[end] > 0x7E)) ++end;
  if (end == pending.size()) {
    if (pending.size() < kMaxCsiBytes && flush == Flush::No) return incomplete();
    return skip(pending.size());
  }
  const std::size_t consumed = end + 1;
  const std::uint8_t final_byte = pending[end];
  const Bytes params = pending.subspan(2, end - 2);
  if (!params.empty() && params[0] == '<') {
    return mouse_report(params.subspan(1), final_byte, consumed);
  }
  if (final_byte == 'Z') return emit(KeyCode::plain(K::BackTab), consumed);
  if (const auto key = cursor_key(final_byte)) return emit(KeyCode::plain(*key), consumed);
  if (final_byte != '~') return skip(consumed);

  std::size_t first_end = 0;
  while (first_end < params.size() && params[first_end] != ';') ++first_end;
  const auto number = read_number(params.first(first_end));
  if (!number) return skip(consumed);
  if (*number == 200) return {Step::Kind::PasteStart, consumed, {}};
  if (const auto key = tilde_key(*number)) return emit(KeyCode::plain(*key), consumed);
  return skip(consumed);
}

Step escape_step(Bytes pending, Flush flush) {
  if (pending.size() == 1) {
    return flush == Flush::Yes ? emit(KeyCode::plain(K::Esc), 1) : incomplete();
  }
  const std::uint8_t second = pending[1];
  if (second == 'O') {
    if (pending.size() == 2) {
      return flush == Flush::Yes ? emit(KeyCode::alt(U'O'), 2) : incomplete();
    }
    const auto key = cursor_key(pending[2]);
    return key ? emit(KeyCode::plain(*key), 3) : skip(3);
  }
  if (second == '[') return csi_step(pending, flush);
  if (second >= 0x20 && second <= 0x7E) return emit(KeyCode::alt(second), 2);
  // A control byte, DEL, another ESC or a non-ASCII byte cannot follow ESC in
  // a sequence: the ESC was the Esc key and the next byte is decoded on its own.
  return emit(KeyCode::plain(K::Esc), 1);
}

Step utf8_step(Bytes pending, Flush flush) {
  const std::size_t length = mtproto::utf8::lead_length(pending[0]);
  if (length == 0) return skip(1);
  if (pending.size() < length) {
    return flush == Flush::Yes ? skip(pending.size()) : incomplete();
  }
  const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(as_text(pending.first(length)), 0);
  if (decoded.valid) return emit(KeyCode::character(decoded.code_point), length);
  // Only the lead byte goes; a stray continuation byte after it is then
  // dropped on its own.
  return skip(1);
}

}  // namespace

Step decode_step(Bytes pending, Flush flush) {
  const std::uint8_t b0 = pending[0];
  switch (b0) {
    case 0x00:
      return skip(1);
    case 0x08:
    case 0x7F:
      return emit(KeyCode::plain(K::Backspace), 1);
    case 0x09:
      return emit(KeyCode::plain(K::Tab), 1);
    case 0x0A:
    case 0x0D:
      return emit(KeyCode::plain(K::Enter), 1);
    case kEsc:
      return escape_step(pending, flush);
    default:
      break;
  }
  if (b0 < 0x1B) return emit(KeyCode::ctrl(b0 | 0x60), 1);
  if (b0 < 0x20) return skip(1);
  if (b0 < 0x7F) return emit(KeyCode::character(b0), 1);
  return utf8_step(pending, flush);
}

std::vector<std::uint16_t> parse_params(Bytes bytes) {
  std::vector<std::uint16_t> numbers;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == ';') {
      if (const auto n = read_number(bytes.subspan(start, i - start))) numbers.push_back(*n);
      start = i + 1;
    }
  }
  return numbers;
}

}  // namespace tui::input
