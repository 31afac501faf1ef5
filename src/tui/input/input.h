#pragma once

// The decoder of the terminal's raw input: keys, SGR mouse reports, wheel
// steps and bracketed pastes, from chunks of any size. A sequence may be
// split across chunks and a chunk may hold many sequences; what is not
// recognised is dropped without a message.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tui::input {

struct KeyCode {
  enum class Kind : std::uint8_t {
    Char,  // a printable character
    Ctrl,  // a control byte, given as its lower-case letter
    Alt,   // ESC followed by a printable ASCII character
    Enter,
    Tab,
    BackTab,
    Backspace,
    Delete,
    Esc,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
  };

  Kind kind = Kind::Esc;
  // The character of Char, Ctrl and Alt; 0 for every other kind.
  char32_t ch = 0;

  static constexpr KeyCode character(char32_t c) { return {Kind::Char, c}; }
  static constexpr KeyCode ctrl(char32_t c) { return {Kind::Ctrl, c}; }
  static constexpr KeyCode alt(char32_t c) { return {Kind::Alt, c}; }
  static constexpr KeyCode plain(Kind kind) { return {kind, 0}; }

  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

enum class MouseKind : std::uint8_t { Click, WheelUp, WheelDown };

// One key press. Modifier parameters of cursor keys are not reported.
struct Key {
  KeyCode code;
  friend bool operator==(const Key&, const Key&) = default;
};

// A click or wheel step at a zero-based column and row.
struct Mouse {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  MouseKind kind = MouseKind::Click;
  friend bool operator==(const Mouse&, const Mouse&) = default;
};

// The whole text of one bracketed paste, valid UTF-8.
struct Paste {
  std::string text;
  friend bool operator==(const Paste&, const Paste&) = default;
};

using Event = std::variant<Key, Mouse, Paste>;

// Whether an unfinished sequence at the head may wait for more bytes (No), or
// must be resolved now (Yes): a lone ESC becomes the Esc key and any other
// unfinished sequence is dropped.
enum class Flush : bool { No, Yes };

// How long a lone ESC (or any unfinished sequence) waits for the rest of a
// sequence before it is resolved as typed.
inline constexpr std::chrono::milliseconds kEscTimeout{30};
// An unfinished CSI sequence is given up once this many bytes are pending.
inline constexpr std::size_t kMaxCsiBytes = 64;
// A paste longer than this is cut to its first kMaxPasteBytes bytes.
inline constexpr std::size_t kMaxPasteBytes = 65536;

// The outcome of decoding the head of the pending bytes.
struct Step {
  enum class Kind : std::uint8_t {
    Emit,        // `event`, consuming `bytes`
    Skip,        // drop `bytes`
    PasteStart,  // the paste-start sequence of `bytes` bytes
    Incomplete,  // the head needs more bytes
  };
  Kind kind = Kind::Incomplete;
  std::size_t bytes = 0;
  Event event;
};

// Decodes one step at the head of pending (not empty), outside a paste.
Step decode_step(std::span<const std::uint8_t> pending, Flush flush);

// The parameters of a mouse report: the bytes split at every ';', keeping in
// order each piece that reads as a decimal u16 and skipping the others.
std::vector<std::uint16_t> parse_params(std::span<const std::uint8_t> bytes);

class Decoder {
 public:
  using Clock = std::chrono::steady_clock;

  // Appends a chunk of raw input and returns the events it completes, in the
  // order of their bytes. A feed that leaves bytes waiting outside a paste
  // sets pending_since() to now (restarting the wait); otherwise clears it.
  std::vector<Event> feed(std::span<const std::uint8_t> bytes, Clock::time_point now);
  std::vector<Event> feed(std::string_view bytes, Clock::time_point now);

  // Decodes as much of the pending bytes as possible, appending the events.
  // With Flush::Yes nothing waits, so the pending bytes end empty unless a
  // paste has begun.
  void decode(std::vector<Event>& events, Flush flush);

  // The time of the last feed that left bytes waiting outside a paste.
  std::optional<Clock::time_point> pending_since() const { return pending_since_; }

  // When the waiting bytes are to be resolved: pending_since() + kEscTimeout.
  // The run loop wakes up then.
  std::optional<Clock::time_point> flush_deadline() const;

  // The run loop's flush step: once the deadline has passed, decodes with
  // Flush::Yes and clears pending_since(); before it, or with nothing
  // waiting, returns no events.
  std::vector<Event> flush_if_due(Clock::time_point now);

  bool in_paste() const { return paste_.has_value(); }

 private:
  // Moves pending bytes into the paste; returns true when the paste ended
  // (and was emitted), false when it needs more bytes.
  bool continue_paste(std::vector<Event>& events);
  void append_to_paste(std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> unread() const;

  // Decoded bytes are not erased one step at a time: head_ marks where the
  // undecoded bytes begin, and decode() drops the decoded ones once at its end.
  std::vector<std::uint8_t> pending_;
  std::size_t head_ = 0;
  std::optional<std::string> paste_;
  std::optional<Clock::time_point> pending_since_;
};

}  // namespace tui::input
