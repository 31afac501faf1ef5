"""Searching in the running terminal UI: the loaded rows are filtered at once, a remote
search follows a pause in typing, a newer search aborts the older one still waiting for
Telegram and Esc cancels it (as the fake service's call log shows), a paste lands in the
search box, and a lone Esc key is recognised once no more bytes follow."""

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


def names(session):
    return [name for name, _, _ in session.chat_rows()]


class SearchTest(TuiTestCase):
    def test_second_search_cancels_the_first_remote_search(self):
        # The first remote search waits for its answer far longer than the whole test.
        scenario = {"status": SIGNED_IN, "chats": CHATS,
                    "calls": {"list_chats": [{}, {"delay_ms": 3600000}]}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Alfred")
            session.text("/al")
            session.wait_for_text("/ al▏")
            # Filtered at once, before any remote search.
            self.assertEqual(names(session), ["Alice", "Albert", "Alfred"])
            session.wait_until(lambda: len(searches(session)) == 1, "the first search")
            first = searches(session)[0]
            self.assertEqual((first["event"], first["query"], first["n"]), ("call", "al", 1))
            # While the remote search runs, the status line says so.
            session.wait_for_text("Searching all chats")

            session.text("f")
            session.wait_until(
                lambda: {"event": "cancelled", "op": "list_chats", "n": 1} in session.calls(),
                "the first search cancelled")
            session.wait_until(
                lambda: {"event": "done", "op": "list_chats", "n": 2} in session.calls(),
                "the second search answered")
            self.assertEqual([c["query"] for c in searches(session)], ["al", "alf"])
            session.wait_until(lambda: names(session) == ["Alfred"], "the search's rows")

            self.assertEqual(session.exit_after_keys("C-c"), 0)
            self.assertRestored(session)

    def test_a_burst_of_typing_sends_one_search(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/alfr")
            session.wait_until(lambda: len(searches(session)) >= 1, "the search")
            time.sleep(0.5)
            self.assertEqual([c["query"] for c in searches(session)], ["alfr"])

    def test_esc_cancels_a_running_search_and_restores_the_list(self):
        scenario = {"status": SIGNED_IN, "chats": CHATS,
                    "calls": {"list_chats": [{}, {"delay_ms": 3600000}]}}
        with TuiSession(scenario) as session:
            session.wait_for_text("Alfred")
            session.text("/b")
            session.wait_until(lambda: len(searches(session)) == 1, "the search")
            session.wait_for_text("Searching all chats")
            session.keys("Escape")
            session.wait_until(
                lambda: {"event": "cancelled", "op": "list_chats", "n": 1} in session.calls(),
                "the search cancelled")
            session.wait_until(lambda: names(session) == ["Alice", "Albert", "Bob", "Alfred"],
                               "the full list")
            self.assertIn("Search chats", session.screen())

    def test_no_match_says_so(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/zz")
            session.wait_for_text("No chats match “zz”")
            self.assertEqual(names(session), [])

    def test_bracketed_paste_goes_into_the_search_box(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/")
            session.wait_for_text("Esc clear")
            # A line break in the paste becomes a space; nothing of it is taken as a key.
            session.paste("Alf\nq")
            session.wait_for_text("/ Alf q▏")
            session.wait_until(lambda: [c["query"] for c in searches(session)] == ["Alf q"],
                               "the search for the pasted text")
            self.assertIsNone(session.read_file("status"))

    def test_lone_esc_leaves_the_search_box(self):
        with TuiSession({"status": SIGNED_IN, "chats": CHATS}) as session:
            session.wait_for_text("Alfred")
            session.text("/b")
            session.wait_for_text("/ b▏")
            # Esc alone: the decoder waits briefly for the rest of a sequence, then the
            # loop wakes up to deliver it without any further input. How briefly is held by
            # the decoder's and the loop's tests on a clock of their own.
            session.keys("Escape")
            session.wait_until(lambda: "/ search" in session.screen(), "the search box closed")
            self.assertIn("Search chats", session.screen())
            self.assertIn("Alice", session.screen())
            self.assertEqual(session.exit_after_keys("q"), 0)


if __name__ == "__main__":
    unittest.main()
