"""Every way out of the terminal UI ends the run within moments of it, with status 0 and
the terminal as it was: the q key, Ctrl-C, SIGTERM, SIGHUP, SIGINT and the end of input.
Leaving never waits for background work stuck in a Telegram request, and what is typed
once the terminal is back goes to the shell."""

import os
import signal
import time
import unittest

from tui_session import SIGNED_IN, TuiSession, TuiTestCase, chats

SCENARIO = {"status": SIGNED_IN, "chats": chats(5, unread_every=2)}


class QuitTest(TuiTestCase):
    def test_every_way_out_restores_the_terminal(self):
        ways = {
            "q": lambda s, _: s.keys("q"),
            "ctrl-c": lambda s, _: s.keys("C-c"),
            "SIGTERM": lambda _, pid: os.kill(pid, signal.SIGTERM),
            "SIGHUP": lambda _, pid: os.kill(pid, signal.SIGHUP),
            "SIGINT": lambda _, pid: os.kill(pid, signal.SIGINT),
        }
        for name, leave in ways.items():
            with self.subTest(name), TuiSession(SCENARIO) as session:
                session.wait_for_text("▐ 4 ▌")
                pid = session.pid()
                since = time.monotonic()
                leave(session, pid)
                self.assertEqual(session.wait_for_exit(since), 0)
                self.assertRestored(session)

    def test_end_of_input_ends_the_run(self):
        # Standard input is a terminal of its own that the test then hangs up.
        master, slave = os.openpty()
        try:
            with TuiSession(SCENARIO, stdin_path=os.ttyname(slave)) as session:
                session.wait_for_text("▐ 4 ▌")
                since = time.monotonic()
                os.close(slave)
                slave = None
                os.close(master)
                master = None
                self.assertEqual(session.wait_for_exit(since), 0)
                self.assertRestored(session)
        finally:
            for fd in (master, slave):
                if fd is not None:
                    os.close(fd)

    def test_leaving_does_not_wait_for_stuck_requests_nor_keep_reading(self):
        # The read is stuck for far longer than the test's whole budget.
        scenario = dict(SCENARIO, calls={"read_chat": [{"delay_ms": 3600000}]})
        with TuiSession(scenario) as session:
            session.wait_for_text("▐ 4 ▌")
            session.keys("Enter")
            session.wait_for_call(lambda c: c["event"] == "call" and c["op"] == "read_chat",
                                  "the read")
            since = time.monotonic()
            session.keys("q")
            session.wait_until(lambda: session.pane_modes()["alternate_on"] == "0",
                               "the main screen")
            modes = session.pane_modes()
            session.text("typed after")
            session.keys("Enter")
            self.assertEqual(session.wait_for_exit(since), 0)
            session.wait_until(lambda: session.read_file("typed") is not None, "the shell's line",
                               after_exit=True)
            self.assertEqual(session.read_file("typed"), "typed after")
            self.assertRestored(session, modes)
            self.assertFalse(any(c["event"] != "call" and c["op"] == "read_chat"
                                 for c in session.calls() if "op" in c))


if __name__ == "__main__":
    unittest.main()
