"""Browsing in the running terminal UI over the scripted fake service: moving through the
list and opening a chat (its badge goes, its unread messages are marked), scrolling up
into older pages, the help overlay, and the mouse: clicks on rows, the search box and the
jump button, and the wheel over the list and the chat."""

import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase, chats


def messages(count):
    return [{"id": i, "text": f"message {i}"} for i in range(1, count + 1)]


SCENARIO = {"status": SIGNED_IN, "chats": chats(30, unread_every=5),
            "messages": {"user:5": messages(120), "user:4": messages(60)}}


def reads(session, chat):
    return [c for c in session.calls()
            if c.get("op") == "read_chat" and c["event"] == "call" and c["chat"] == chat]


def selected(session):
    return [name for name, _, chosen in session.chat_rows() if chosen]


class BrowseTest(TuiTestCase):
    def test_open_a_chat_and_scroll_into_older_pages(self):
        with TuiSession(SCENARIO) as session:
            session.wait_for_text("Chat 12")
            self.assertEqual(session.chat_rows()[4], ("Chat 5", "5", False))
            session.keys("j", "j", "j", "j")
            session.wait_until(lambda: selected(session) == ["Chat 5"], "the selection")

            session.keys("Enter")
            session.wait_for_text("message 120")
            self.assertEqual([(c["cursor"], c["limit"]) for c in reads(session, "user:5")],
                             [(None, 50)])
            self.assertIn("50+ messages", session.screen())
            # The read receipt clears the badge; the unread messages are marked.
            session.wait_until(lambda: session.chat_rows()[4] == ("Chat 5", None, True),
                               "the badge gone")
            self.assertIn("Unread messages", session.screen())
            self.assertIn("↑↓ scroll", session.screen())

            # To the oldest loaded message: the next page is asked for.
            session.keys("g")
            session.wait_until(lambda: len(reads(session, "user:5")) == 2, "the older page")
            self.assertEqual((reads(session, "user:5")[1]["cursor"],
                              reads(session, "user:5")[1]["limit"]), ("50", 100))
            session.wait_for_text("120 messages")
            session.keys("g")
            session.wait_for_text("Beginning of the conversation")
            self.assertIn(" message 1 ", session.screen())
            self.assertEqual(len(reads(session, "user:5")), 2)

            # G: back to the newest.
            session.keys("G")
            session.wait_for_text("message 120")

    def test_help_overlay_opens_and_any_key_closes_it(self):
        with TuiSession(SCENARIO) as session:
            session.wait_for_text("Chat 12")
            session.keys("?")
            session.wait_for_text("Opening a chat sends read receipts, as in Telegram.")
            self.assertIn("─ Keys ─", session.screen())
            self.assertIn("click to open, wheel to scroll", session.screen())
            session.keys("j")
            session.wait_until(lambda: "─ Keys ─" not in session.screen(), "the help closed")
            # The key only closed the help.
            self.assertEqual(selected(session), ["Chat 1"])

    def test_mouse_clicks_and_wheel(self):
        with TuiSession(SCENARIO) as session:
            session.wait_for_text("Chat 12")
            # The wheel over the list moves the selection.
            session.wheel(10, 10, up=False)
            session.wheel(10, 10, up=False)
            session.wait_until(lambda: selected(session) == ["Chat 3"], "the wheel's selection")

            # A click on a row opens its chat.
            x, y = session.find("Chat 4")
            session.click(x, y)
            session.wait_for_text("message 60")
            self.assertEqual(len(reads(session, "user:4")), 1)
            self.assertEqual(selected(session), ["Chat 4"])

            # The wheel over the chat scrolls it; the jump button brings it back.
            x, y = session.find("message 60")
            for _ in range(3):
                session.wheel(x, y, up=True)
            session.wait_until(lambda: "▐ ↓ ▌" in session.screen(), "the jump button")
            jump_x, jump_y = session.find("▐ ↓ ▌")
            session.click(jump_x + 2, jump_y)
            session.wait_until(lambda: "▐ ↓ ▌" not in session.screen(), "back at the bottom")
            self.assertIn("message 60", session.screen())

            # A click in the search box gives it the focus.
            x, y = session.find("Search chats")
            session.click(x, y)
            session.wait_for_text("Esc clear")


if __name__ == "__main__":
    unittest.main()
