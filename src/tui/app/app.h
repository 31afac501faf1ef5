#pragma once

// The whole state of the terminal UI. The App never does input or output and
// never reads the clock: the run loop hands every operation the current
// instant, takes the effects it queues, and feeds back the responses.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tui/app/types.h"
#include "tui/canvas/canvas.h"
#include "tui/input/input.h"

namespace tui::app {

struct RowHit {
  canvas::Rect rect;
  std::size_t row = 0;
};

struct App {
  // Starts on the Loading screen with a status check queued.
  App(Instant now, bool true_color);

  // --- State (fields marked "drawing" are written by the drawing) ---

  ChatList list;
  // The full list, kept aside while search results show.
  std::optional<ChatList> stash;
  // The search box, at most kMaxSearchChars characters.
  std::string search;
  // Keys of the chats whose views are kept, least recently opened first.
  std::vector<std::string> recent;
  // Oldest first, at most kMaxToasts.
  std::vector<Toast> toasts;
  std::vector<RowHit> row_hits;                    // drawing
  canvas::Rect list_rect, search_rect, pane_rect;  // drawing
  std::optional<canvas::Rect> jump_hit;            // drawing
  std::optional<canvas::Rect> back_hit;            // drawing
  // Waiting for the run loop, in the order queued.
  std::vector<Effect> effects;
  std::optional<auth::LoginStatus> profile;
  std::optional<std::string> open_key;
  Screen screen;
  // Shown once the Loading screen has lasted kMinLoading.
  std::optional<Screen> pending_screen;
  Instant started_at;
  Instant loading_since;
  // The last edit that left a non-empty search text.
  std::optional<Instant> search_edited_at;
  std::optional<Instant> help_opened_at;
  std::optional<Instant> ready_at;
  std::optional<Instant> pane_switched_at;
  std::map<std::string, ChatView> views;
  // Request IDs in flight.
  std::set<std::uint64_t> pending;
  std::uint64_t last_request_id = 0;
  std::uint64_t generations = 1;
  bool wide = true;  // drawing
  bool true_color = false;
  // The run loop ends at the start of its next pass, without drawing.
  bool quit = false;
  Focus focus = Focus::List;

  // --- State and responses ---

  std::uint64_t next_request_id();
  void push_toast(std::string_view text, Instant now);
  // Asks for the next page of `list`, unless one is in flight.
  void load_chats();
  void apply_pending_screen(Instant now);
  void handle_response(Response response, Instant now);
  // The effects queued so far, leaving none.
  std::vector<Effect> take_effects() { return std::exchange(effects, {}); }

  // --- Keys, mouse and search ---

  void handle_event(const input::Event& event, Instant now);
  void open_chat(Instant now);
  void filter_chats(Instant now);
  void refresh_list();
  void reload_chat(Instant now);
  void retry_status();
  // Positive deltas scroll towards older messages.
  void scroll_by(float delta, Instant now);

  // --- Timing ---

  void tick(Instant now);
  void after_draw(Instant now);
  // The earliest instant at which a frame is due, or nothing while idle.
  std::optional<Instant> next_wake(Instant now) const;

  // The view of the open chat, if any.
  ChatView* open_view();
  const ChatView* open_view() const;

 private:
  void apply_status(response::Status status, Instant now);
  void apply_chats(response::Chats chats, Instant now);
  void apply_messages(response::Messages messages, Instant now);
  void clear_badge(const std::string& chat_key, Instant now);

  void handle_key(input::KeyCode key, Instant now);
  void handle_list_key(input::KeyCode key, Instant now);
  void handle_search_key(input::KeyCode key, Instant now);
  void handle_pane_key(input::KeyCode key, Instant now);
  void handle_mouse(const input::Mouse& mouse, Instant now);
  void type_into_search(std::string_view text, Instant now);
  void set_search(std::string text, Instant now);
  void focus_list(Instant now);
  void load_more_if_near_end();
  void queue_newest_page(const std::string& chat_key);
  bool animating(Instant now) const;
  bool spinning() const;
};

inline constexpr std::size_t kMaxSearchChars = 64;
inline constexpr std::size_t kMaxToasts = 3;
inline constexpr std::size_t kMaxViews = 8;
inline constexpr std::uint32_t kPageLimit = 50;
inline constexpr std::uint32_t kOlderPageLimit = 100;
// A search keeps asking for pages by itself until it holds this many rows.
inline constexpr std::size_t kSearchFill = 40;
// The list stays this many rows ahead of the selection.
inline constexpr std::size_t kLookahead = 12;
// Every chat read asks for the whole history by count; paging stops it.
inline constexpr std::uint64_t kReadCount = 1000000;

// Moves the selection of `list` to row `index` at `now` (the highlight follows).
void select_row(ChatList& list, std::size_t index, Instant now);

// The index of the row with the chat key, if any.
std::optional<std::size_t> find_row(const ChatList& list, std::string_view chat_key);

}  // namespace tui::app
