#pragma once

// What the chat pane shows instead of messages: the invitation to pick a
// chat, and, while a chat has no message loaded, its error, its emptiness or
// a skeleton of bubbles.

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"

namespace tui::view {

// No chat open: a dot grid (true colour only), the logo when it fits, and
// two lines of help.
void draw_no_chat(const app::App& app, canvas::Buffer& buffer, canvas::Rect area);

// A chat without loaded messages, in the message area below its header.
void draw_no_messages(const app::App& app, const app::ChatView& view, canvas::Buffer& buffer,
                      canvas::Rect messages, anim::Instant now);

}  // namespace tui::view
