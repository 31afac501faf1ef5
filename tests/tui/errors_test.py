"""Failed calls in the running terminal UI: a failed refresh shows a toast that goes away
by itself and a retry hint below the rows; a chat that fails to open says so and opens on
a retry; a failed status check shows the error screen."""

import time
import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase, chats


class ErrorsTest(TuiTestCase):
    def test_a_failed_refresh_shows_a_toast_that_expires(self):
        scenario = {"status": SIGNED_IN, "chats": chats(3),
                    "calls": {"list_chats": [{}, {"error": "FLOOD_WAIT_3"}]}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Chat 3")
            # The toast cannot be made before the key that leads to it.
            pressed = time.monotonic()
            session.keys("r")
            session.wait_for_text("▌ FLOOD_WAIT_3")
            # It slides in to the bottom right, one free row above the key hints; a loaded
            # machine may show it on its way there first.
            place = (100 - 2 - len("FLOOD_WAIT_3") - 5, 27)
            session.wait_until(lambda: session.find("▌ FLOOD_WAIT_3") == place,
                               "the toast in place")
            # Below the rows, cut to the list pane's 28 columns of text.
            self.assertIn("   Couldn't load more · r to re\n", session.screen())
            # It lives 5.2 s: it goes by itself, and not before. How soon after is held by the
            # App's and the run loop's tests on a clock of their own, which no load can stretch.
            session.wait_until(lambda: "FLOOD_WAIT_3" not in session.screen(), "the toast gone")
            self.assertGreater(time.monotonic() - pressed, 5.2)

    def test_a_chat_that_fails_to_open_opens_on_retry(self):
        scenario = {"status": SIGNED_IN, "chats": chats(3),
                    "messages": {"user:1": [{"id": 1, "text": "hello there"}]},
                    "calls": {"read_chat": [{"error": "Cannot reach Telegram: timed out"}]}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Chat 3")
            session.keys("Enter")
            session.wait_for_text("Couldn't open this chat")
            self.assertIn("Cannot reach Telegram: timed out", session.screen())
            self.assertIn("r to retry", session.screen())
            session.keys("r")
            session.wait_for_text("hello there")
            self.assertNotIn("Couldn't open this chat", session.screen())

    def test_a_failed_status_check_shows_the_error_screen(self):
        scenario = {"status": {"error": "Cannot open Telegram session: disk I/O error"}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Couldn't connect to Telegram")
            self.assertIn("Cannot open Telegram session: disk I/O error", session.screen())
            self.assertIn("r retry · q quit", session.screen())
            self.assertEqual(session.exit_after_keys("q"), 0)


if __name__ == "__main__":
    unittest.main()
