#pragma once

// Every duration and rate of the terminal UI in one place: the App's timers
// and the drawing's animations use the same values.

#include <chrono>

namespace tui::app {

using namespace std::chrono_literals;

// The Loading screen lasts at least this long, so the splash never flashes.
inline constexpr std::chrono::milliseconds kMinLoading = 1200ms;
// A pause in typing this long sends the remote search.
inline constexpr std::chrono::milliseconds kSearchDebounce = 350ms;
inline constexpr std::chrono::milliseconds kToastLifetime = 5200ms;
inline constexpr std::chrono::milliseconds kToastEnter = 240ms;
inline constexpr std::chrono::milliseconds kToastLeave = 400ms;
inline constexpr std::chrono::milliseconds kHighlightEasing = 150ms;
inline constexpr std::chrono::milliseconds kScrollEasing = 160ms;
inline constexpr std::chrono::milliseconds kSelectionEffect = 170ms;
inline constexpr std::chrono::milliseconds kRowFadeIn = 260ms;
// New rows of one page start their fade-in one step apart, for at most
// kRowStaggerSteps steps.
inline constexpr std::chrono::milliseconds kRowStagger = 22ms;
inline constexpr int kRowStaggerSteps = 14;
// Rows wait this long before their staggered entrance on the Ready screen.
inline constexpr std::chrono::milliseconds kReadyRowsDelay = 150ms;
inline constexpr std::chrono::milliseconds kBadgeCleared = 500ms;
inline constexpr std::chrono::milliseconds kReadyEntrance = 450ms;
inline constexpr std::chrono::milliseconds kPaneSwitch = 220ms;
inline constexpr std::chrono::milliseconds kHelpEntrance = 180ms;
inline constexpr std::chrono::milliseconds kChatOpened = 450ms;
inline constexpr std::chrono::milliseconds kChatScrolled = 300ms;
// The scrollbar of a chat longer than its pane stays this long after the last
// scroll, then fades out over kScrollbarFade.
inline constexpr std::chrono::milliseconds kScrollbarHold = 600ms;
inline constexpr std::chrono::milliseconds kScrollbarFade = 700ms;
inline constexpr std::chrono::milliseconds kMessageHighlight = 300ms;
// The newest kFreshHighlights messages of a fresh page light up one step apart.
inline constexpr std::chrono::milliseconds kMessageStagger = 26ms;
inline constexpr int kFreshHighlights = 30;
// The splash of the NotSignedIn and Error screens moves until this long after start.
inline constexpr std::chrono::milliseconds kSplashAnimation = 1550ms;
inline constexpr std::chrono::milliseconds kOlderRetryGap = 3000ms;
inline constexpr std::chrono::milliseconds kAnimationFrame = 33ms;
inline constexpr std::chrono::milliseconds kSpinnerFrame = 80ms;
inline constexpr std::chrono::milliseconds kCaretBlink = 530ms;

}  // namespace tui::app
