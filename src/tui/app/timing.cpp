// Everything that depends on the passing of time: the updates before each
// frame, the follow-up requests after it, and when the next frame is due. A
// frame is due only when something changes or moves: an idle App asks for no
// wake-up at all.

#include <algorithm>

#include "tui/app/app.h"
#include "tui/app/durations.h"

namespace tui::app {
namespace {

using anim::within;

bool row_animates(const ChatEntry& row, Instant now) {
  return within(row.appear_at, now, kRowFadeIn) ||
         (row.badge_cleared_at && within(*row.badge_cleared_at, now, kBadgeCleared));
}

// A toast fades out during the last kToastLeave of its life.
Instant toast_fade_start(const Toast& toast) {
  return toast.created + kToastLifetime - kToastLeave;
}

bool toast_animates(const Toast& toast, Instant now) {
  return within(toast.created, now, kToastEnter) || now >= toast_fade_start(toast);
}

// When the view's scrollbar starts to fade out; nothing when it shows none (a
// chat that fits in its pane has no scrollbar).
std::optional<Instant> scrollbar_fade_start(const ChatView& view) {
  if (!view.scrolled_at || view.max_scroll <= 0.0F) return std::nullopt;
  return *view.scrolled_at + kScrollbarHold;
}

bool scrollbar_fades(const ChatView& view, Instant now) {
  const std::optional<Instant> start = scrollbar_fade_start(view);
  return start && now >= *start && within(*start, now, kScrollbarFade);
}

bool view_animates(const ChatView& view, Instant now) {
  if (view.scroll.active(now) || within(view.opened_at, now, kChatOpened)) return true;
  if (view.scrolled_at && within(*view.scrolled_at, now, kChatScrolled)) return true;
  if (scrollbar_fades(view, now)) return true;
  return std::any_of(view.highlights.begin(), view.highlights.end(), [&](const auto& entry) {
    return within(entry.second, now, kMessageHighlight);
  });
}

bool present_and_within(const std::optional<Instant>& start, Instant now, anim::Duration span) {
  return start && within(*start, now, span);
}

}  // namespace

void App::tick(Instant now) {
  apply_pending_screen(now);
  if (search_edited_at && now >= *search_edited_at + kSearchDebounce) {
    search_edited_at.reset();
    if (list.search_pending && !list.query.empty()) load_chats();
  }
  std::erase_if(toasts, [&](const Toast& toast) { return now >= toast.created + kToastLifetime; });
  if (ChatView* view = open_view()) {
    std::erase_if(view->highlights,
                  [&](const auto& entry) { return now >= entry.second + kMessageHighlight; });
  }
}

void App::after_draw(Instant now) {
  load_more_if_near_end();

  ChatView* view = open_view();
  if (!view) return;
  const bool wants_older = std::exchange(view->wants_older, false);
  if (!wants_older || view->loading_older || !view->next_cursor) return;
  if (present_and_within(view->older_failed_at, now, kOlderRetryGap)) return;
  view->loading_older = true;
  models::ReadChatRequest request;
  request.chat = *open_key;
  request.count = kReadCount;
  request.limit = kOlderPageLimit;
  request.cursor = view->next_cursor;
  effects.emplace_back(
      effect::LoadMessages{std::move(request), *open_key, next_request_id(), true});
}

bool App::animating(Instant now) const {
  switch (screen.kind) {
    case Screen::Kind::Loading:
      return true;
    case Screen::Kind::NotSignedIn:
    case Screen::Kind::Error:
      return within(started_at, now, kSplashAnimation);
    case Screen::Kind::Ready:
      break;
  }
  if (!pending.empty()) return true;
  if (present_and_within(ready_at, now, kReadyEntrance) ||
      present_and_within(pane_switched_at, now, kPaneSwitch) ||
      present_and_within(help_opened_at, now, kHelpEntrance) ||
      present_and_within(list.selected_at, now, kSelectionEffect)) {
    return true;
  }
  if (list.scroll.active(now) || list.highlight.active(now)) return true;
  if (std::any_of(list.chats.begin(), list.chats.end(),
                  [&](const ChatEntry& row) { return row_animates(row, now); })) {
    return true;
  }
  if (std::any_of(toasts.begin(), toasts.end(),
                  [&](const Toast& toast) { return toast_animates(toast, now); })) {
    return true;
  }
  const ChatView* view = open_view();
  return view && view_animates(*view, now);
}

bool App::spinning() const {
  if (screen.kind == Screen::Kind::Loading) return false;
  if (list.loading || list.search_pending) return true;
  const ChatView* view = open_view();
  return view && (view->loading || view->loading_older);
}

std::optional<Instant> App::next_wake(Instant now) const {
  std::optional<Instant> wake;
  const auto consider = [&](Instant at) {
    if (!wake || at < *wake) wake = at;
  };
  if (search_edited_at) consider(*search_edited_at + kSearchDebounce);
  if (pending_screen) consider(loading_since + kMinLoading);
  // A fade that begins after a still stretch needs a frame at its start; from
  // there on it animates until it is over.
  const auto consider_later = [&](Instant at) {
    if (at > now) consider(at);
  };
  for (const Toast& toast : toasts) {
    consider_later(toast_fade_start(toast));
    consider(toast.created + kToastLifetime);
  }
  if (const ChatView* view = open_view()) {
    if (const std::optional<Instant> start = scrollbar_fade_start(*view)) consider_later(*start);
  }
  if (animating(now)) {
    consider(now + kAnimationFrame);
  } else if (spinning()) {
    consider(now + kSpinnerFrame);
  }
  if (screen.kind == Screen::Kind::Ready && focus == Focus::Search) {
    if (started_at > now) {
      consider(now + kCaretBlink);
    } else {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_at);
      consider(now + (kCaretBlink - elapsed % kCaretBlink));
    }
  }
  return wake;
}

}  // namespace tui::app
