"""Searching in the running terminal UI: the loaded rows are filtered at once, a remote
search follows a pause in typing, a newer search aborts the older one still waiting for
Telegram (as the fake service's call log shows), and a lone Esc key is recognised once
no more bytes follow."""

import time
import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase

CHATS = [
    {"id": "user:1", "name": "Alice", "kind": "user"},
    {"id": "user:2", "name": "Albert", "kind": "user", "username": "al"},
    {"id": "user:3", "name": "Bob", "kind": "user"},
    {"id": "user:4", "name": "Alfred", "kind": "user"},
]


def searches(session):
    return [c for c in session.calls() if c.get("op") == "list_chats" and c.get("query")]


class SearchTest(TuiTestCase):
    def test_second_search_cancels_the_first_remote_search(self):
        # The first remote search waits a long time for its answer.
        scenario = {"status": SIGNED_IN, "chats": CHATS,
                    "calls": {"list_chats": [{}, {"delay_ms": 30000}]}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Alfred")
            session.text("/al")
            session.wait_for_text("Ready  /al")
            self.assertNotIn("Bob", session.screen())
            session.wait_until(lambda: len(searches(session)) == 1, "the first search")
            first = searches(session)[0]
            self.assertEqual((first["event"], first["query"], first["n"]), ("call", "al", 1))

            session.text("f")
            session.wait_until(
                lambda: {"event": "cancelled", "op": "list_chats", "n": 1} in session.calls(),
                "the first search cancelled")
            session.wait_until(
                lambda: {"event": "done", "op": "list_chats", "n": 2} in session.calls(),
                "the second search answered")
            self.assertEqual([c["query"] for c in searches(session)], ["al", "alf"])
            self.assertEqual(session.lines()[1:3], ["> Alfred", ""])

            session.keys("C-c")
            self.assertEqual(session.wait_for_exit(), 0)
            self.assertRestored(session)

    def test_a_burst_of_typing_sends_one_search(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/alfr")
            session.wait_until(lambda: len(searches(session)) >= 1, "the search")
            time.sleep(0.5)
            self.assertEqual([c["query"] for c in searches(session)], ["alfr"])

    def test_lone_esc_leaves_the_search_box(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/b")
            session.wait_for_text("Ready  /b")
            # Esc alone: the decoder waits briefly for the rest of a sequence, then the
            # loop wakes up to deliver it without any further input.
            session.keys("Escape")
            session.wait_until(lambda: session.lines()[0] == "Ready", "the search box closed",
                               timeout=2)
            self.assertIn("Alice", session.screen())
            session.keys("q")
            self.assertEqual(session.wait_for_exit(), 0)


if __name__ == "__main__":
    unittest.main()
