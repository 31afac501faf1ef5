"""A window resize repaints the whole screen at the new size on the next frame: the
layout turns narrow and wide again, and a window below the minimum size shows only the
notice."""

import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase, chats

MESSAGES = {"user:1": [{"id": i, "text": f"message {i}"} for i in range(1, 6)]}


class ResizeTest(TuiTestCase):
    def test_resize_repaints_at_the_new_size(self):
        scenario = {"status": SIGNED_IN, "chats": chats(60), "messages": MESSAGES}
        with TuiSession(scenario, width=100, height=30) as session:
            # 100 × 30: both panes; 24 lines of rows show 12 chats.
            session.wait_for_text("Chat 12")
            self.assertNotIn("Chat 13", session.screen())
            self.assertIn("Pick a chat on the left to read it.", session.screen())

            session.keys("Enter")
            session.wait_for_text("message 5")
            self.assertIn("Chat 2", session.screen())

            # 70 columns are narrow: the open chat takes the whole body.
            session.tmux("resize-window", "-x", "70", "-y", "45")
            session.wait_until(lambda: session.lines()[2].startswith(" ‹ ▟C▙  Chat 1"),
                               "the narrow chat pane")
            self.assertNotIn("Chat 2", session.screen())
            self.assertIn("message 1", session.screen())

            # Back on the list, which now has the whole width and 39 lines of rows.
            session.keys("Escape")
            session.wait_for_text("Chat 20")
            self.assertNotIn("message", session.screen())
            self.assertNotIn("Chat 21", session.screen())

            # Too small: only the notice, centred.
            session.tmux("resize-window", "-x", "39", "-y", "20")
            session.wait_until(lambda: session.lines()[10] == "   Make the terminal at least 40×12",
                               "the size notice")
            self.assertEqual([line for line in session.lines() if line], [session.lines()[10]])

            # Wide again: both panes, the chat still open beside the list.
            session.tmux("resize-window", "-x", "100", "-y", "30")
            session.wait_for_text("message 5")
            session.wait_for_text("Chat 12")
            self.assertTrue(session.lines()[2].startswith("  Chats"))
            self.assertEqual(session.exit_after_keys("q"), 0)
            self.assertRestored(session)


if __name__ == "__main__":
    unittest.main()
