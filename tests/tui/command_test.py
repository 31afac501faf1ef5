"""`vintorak tui` itself: it refuses to run without a terminal on both stdin and stdout,
writing no escape byte; on a terminal it shows the signed-out screen of an empty data
directory (which needs no network), and over the fake data center it lists, searches
and opens the account's chats, reads a chat page by page back to its first message and
sends its read receipt, names a deleted account as such, and lets a scrollbar fade out by
itself; it leaves on q with the terminal restored."""

import json
import os
import subprocess
import tempfile
import unittest

from fake_dc import load_account
from test_budget import remaining
from tui_session import TuiSession, TuiTestCase
from vintorak_run import FakeDcTestCase

BINARY = os.environ.get("VINTORAK_BIN", "")
API = {"TELEGRAM_API_ID": "12345", "TELEGRAM_API_HASH": "0123456789abcdef0123456789abcdef"}
MESSAGE = "vintorak tui needs an interactive terminal on stdin and stdout"


class CommandTest(TuiTestCase):
    def setUp(self):
        super().setUp()
        self.assertTrue(BINARY, "VINTORAK_BIN must name the built binary")
        self._dir = tempfile.TemporaryDirectory(prefix="vintorak-tui-command-")
        self.data_dir = os.path.join(self._dir.name, "data")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self._dir.name,
                    "TERM": "xterm-256color", **API}

    def tearDown(self):
        self._dir.cleanup()

    def run_tui(self, stdin, stdout):
        completed = subprocess.run([BINARY, "--data-dir", self.data_dir, "tui"], stdin=stdin,
                                   stdout=stdout, stderr=subprocess.PIPE, env=self.env,
                                   timeout=remaining("vintorak tui"))
        return completed

    def assertRefused(self, status, out, err):
        self.assertEqual(status, 1)
        document = json.loads(out)
        self.assertEqual(document["error"]["code"], "operation_failed")
        self.assertEqual(document["error"]["message"], MESSAGE)
        self.assertNotIn(b"\x1b", out + err)

    def test_refuses_without_a_terminal_on_stdin_and_stdout(self):
        master, slave = os.openpty()
        try:
            with self.subTest("neither"):
                run = self.run_tui(subprocess.DEVNULL, subprocess.PIPE)
                self.assertRefused(run.returncode, run.stdout, run.stderr)
            with self.subTest("stdin only"):
                run = self.run_tui(slave, subprocess.PIPE)
                self.assertRefused(run.returncode, run.stdout, run.stderr)
            with self.subTest("stdout only"):
                run = self.run_tui(subprocess.DEVNULL, slave)
                os.set_blocking(master, False)
                written = b""
                try:
                    while chunk := os.read(master, 65536):
                        written += chunk
                except BlockingIOError:
                    pass
                # The terminal turns the line feed into carriage return and line feed.
                self.assertRefused(run.returncode, written.replace(b"\r\n", b"\n"), run.stderr)
        finally:
            os.close(master)
            os.close(slave)
        self.assertFalse(os.path.exists(self.data_dir))

    def test_signed_out_screen_and_quit(self):
        command = ["env", "-i", *[f"{k}={v}" for k, v in self.env.items()],
                   BINARY, "--data-dir", self.data_dir, "tui"]
        with TuiSession({}, command=command) as session:
            session.wait_for_text("Not signed in")
            self.assertIn("r check again · q quit", session.screen())
            self.assertEqual(session.exit_after_keys("q"), 0)
            self.assertRestored(session)


class AgainstTheFakeDc(FakeDcTestCase, TuiTestCase):
    def test_lists_and_searches_the_accounts_chats(self):
        account = load_account(
            "ada",
            users=[{"id": 2000, "access_hash": "8000", "first_name": "Zuvra", "username": "zu"},
                   {"id": 2002, "access_hash": "8002", "first_name": "Ólafur", "username": "oli"}],
            channels=[{"id": 4000, "access_hash": "9000", "title": "Café Crème",
                       "broadcast": True}],
            dialogs=[{"peer": "user:2000", "unread_count": 3}, {"peer": "channel:4000"},
                     {"peer": "user:2002"}],
            messages={"user:2000": [{"id": 1, "date": 1699990001, "text": "a"}],
                      "channel:4000": [{"id": 1, "date": 1699990000, "text": "news"}],
                      "user:2002": [{"id": 3, "date": 1699990003, "text": "c"}]})
        self.dc, data_dir = self.start_fake_dc(account)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "TERM": "xterm-256color", **API}
        command = ["env", "-i", *[f"{k}={v}" for k, v in env.items()],
                   BINARY, "--data-dir", data_dir, "tui"]
        with TuiSession({}, command=command) as session:
            session.wait_for_text("Ólafur")
            # Dialog order: the newest top message first.
            session.wait_until(lambda: session.chat_rows() == [
                ("Ólafur", None, True), ("Zuvra", "3", False), ("Café Crème", None, False)],
                "the rows")
            session.text("/cr")
            session.wait_until(lambda: session.chat_rows() == [("Café Crème", None, True)],
                               "the search")
            # Opening it reads the chat through the service.
            session.keys("Enter")
            session.wait_for_text(" news ")
            self.assertIn("1 messages", session.screen())
            self.assertEqual(session.exit_after_keys("C-c"), 0)
            self.assertRestored(session)

    def test_opens_a_chat_and_scrolls_back_through_its_older_pages(self):
        account = load_account(
            "ada",
            users=[{"id": 2000, "access_hash": "8000", "first_name": "Bob", "username": "bob"}],
            dialogs=[{"peer": "user:2000", "read_inbox_max_id": 125, "unread_count": 5}],
            messages={"user:2000": [{"id": i, "date": 1700000000 + 60 * i,
                                     "text": f"message {i}"} for i in range(1, 131)]})
        self.dc, data_dir = self.start_fake_dc(account)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "TERM": "xterm-256color", **API}
        command = ["env", "-i", *[f"{k}={v}" for k, v in env.items()],
                   BINARY, "--data-dir", data_dir, "tui"]

        def history():
            return [r["params"] for r in self.dc.requests()
                    if r["method"] == "messages.getHistory"]

        def receipts():
            return [r["params"]["maxId"] for r in self.dc.requests()
                    if r["method"] == "messages.readHistory"]

        with TuiSession({}, command=command) as session:
            session.wait_until(lambda: session.chat_rows() == [("Bob", "5", True)], "the row")
            session.keys("Enter")
            session.wait_for_text(" message 130 ")
            self.assertIn("50+ messages", session.screen())
            self.assertIn("Unread messages", session.screen())
            # The receipt goes through the newest message and clears the badge.
            session.wait_until(lambda: session.chat_rows() == [("Bob", None, True)],
                               "the badge gone")
            self.assertEqual(receipts()[:1], [130])
            self.assertEqual(len(history()), 1)

            # At the top of what is loaded the next page is read from where the first ended.
            session.keys("g")
            session.wait_for_text("130 messages")
            self.assertEqual(len(history()), 2)
            self.assertEqual(history()[1]["offsetId"], 81)
            session.keys("g")
            session.wait_for_text("Beginning of the conversation")
            self.assertIn(" message 1 ", session.screen())
            self.assertEqual(len(history()), 2)

            session.keys("G")
            session.wait_for_text(" message 130 ")
            self.assertEqual(session.exit_after_keys("q"), 0)
            self.assertRestored(session)

    def test_a_deleted_account_is_named_and_the_scrollbar_fades_by_itself(self):
        # Telegram sends a deleted account with a name that is present but empty.
        history = [{"id": i, "date": 1700000000 + 700 * i, "text": f"line {i}",
                    "from": "user:2001" if i % 3 == 0 else "user:2000"} for i in range(1, 61)]
        account = load_account(
            "ada",
            users=[{"id": 2000, "access_hash": "8000", "first_name": "Bob"},
                   {"id": 2001, "access_hash": "8001", "deleted": True}],
            chats=[{"id": 300, "title": "Family", "participants_count": 3}],
            dialogs=[{"peer": "chat:300"}, {"peer": "user:2001"}],
            messages={"chat:300": history,
                      "user:2001": [{"id": 100, "date": 1690000000, "text": "old"}]})
        self.dc, data_dir = self.start_fake_dc(account)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "TERM": "xterm-256color", **API}
        command = ["env", "-i", *[f"{k}={v}" for k, v in env.items()],
                   BINARY, "--data-dir", data_dir, "tui"]
        width = 100

        def scrollbar_shows():
            # The chat pane ends at the screen's right edge; only its scrollbar draws there.
            return any(line.endswith("▐") for line in session.lines())

        def header_above(text):
            lines = session.lines()
            row = next(i for i, line in enumerate(lines) if f" {text} " in line)
            return lines[row - 1][32:].strip()

        with TuiSession({}, width=width, command=command) as session:
            session.wait_until(lambda: session.chat_rows() == [
                ("Family", None, True), ("Deleted account", None, False)], "the rows")
            session.keys("Enter")
            session.wait_for_text(" line 60 ")
            self.assertEqual(header_above("line 60"), "Deleted account")
            self.assertEqual(header_above("line 59"), "Bob")

            # One step up shows the jump button for good and the scrollbar for a moment:
            # it fades out with no further key.
            session.keys("k")
            session.wait_for_text(" ↓ ")
            session.wait_until(lambda: not scrollbar_shows(), "the scrollbar to fade out")
            self.assertIn(" ↓ ", session.screen())
            self.assertEqual(session.exit_after_keys("q"), 0)
            self.assertRestored(session)


if __name__ == "__main__":
    unittest.main()
