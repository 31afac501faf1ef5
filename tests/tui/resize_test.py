"""A window resize repaints the whole screen at the new size on the next frame."""

import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase, chats


class ResizeTest(TuiTestCase):
    def test_resize_repaints_at_the_new_size(self):
        with TuiSession({"status": SIGNED_IN, "chats": chats(60)}, width=100, height=30) as session:
            session.wait_for_text("Chat 28")
            self.assertNotIn("Chat 29", session.screen())  # title, 28 rows, toast line

            session.tmux("resize-window", "-x", "70", "-y", "45")
            session.wait_for_text("Chat 43")
            lines = session.lines()
            self.assertEqual(lines[0], "Ready")
            self.assertEqual(lines[1], "> Chat 1")
            self.assertEqual(lines[43], "  Chat 43")
            self.assertNotIn("Chat 44", session.screen())

            # Shrinking leaves tmux showing the bottom of the old frame until the repaint.
            session.tmux("resize-window", "-x", "40", "-y", "12")
            expected = ["Ready"] + [("> " if i == 1 else "  ") + f"Chat {i}" for i in range(1, 11)]
            session.wait_until(lambda: session.lines()[:11] == expected, "the smaller frame")
            self.assertEqual(session.lines()[11], "")
            session.keys("q")
            self.assertEqual(session.wait_for_exit(), 0)
            self.assertRestored(session)


if __name__ == "__main__":
    unittest.main()
