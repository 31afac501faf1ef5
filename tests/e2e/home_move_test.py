"""Telegram moving a signed-in account to another data center, against the fake data center: the
session file keeps its home and key until the move has succeeded, and a move that succeeded
takes the next process straight to the new home."""

import os
import sqlite3
import unittest

from fake_dc import load_account
from vintorak_run import FakeDcTestCase

ACCOUNT = {
    "dcs": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}],
    "dialogs": [{"peer": "user:2000"}],
}
# What a working session runs after a fault is gone.
FOLLOW_UPS = (["status"], ["chats"], ["read", "user:2000", "-n", "1"])


def session_rows(data_dir):
    """The home data center and every data center's key, as telegram.session holds them."""
    db = sqlite3.connect(os.path.join(data_dir, "telegram.session"))
    try:
        home = db.execute("SELECT dc_id FROM dc_home").fetchall()
        keys = dict(db.execute("SELECT dc_id, auth_key FROM dc_option"))
    finally:
        db.close()
    return home, keys


class HomeMoveAgainstTheFakeDc(FakeDcTestCase):
    def start(self):
        self.dc, _ = self.start_fake_dc(load_account("basic", **ACCOUNT))

    def seeded(self, name, keys):
        data_dir = os.path.join(self.cwd, name)
        self.dc.seed(data_dir, "--keys", keys)
        return data_dir

    def run_logged(self, data_dir, *args):
        """Runs one command; returns the run and the data centers of the requests it made."""
        before = len(self.dc.requests())
        run = self.run_with_data(data_dir, *args)
        return run, [(entry["dc"], entry["method"]) for entry in self.dc.requests()[before:]]

    def assertFollowUpsWorkOn(self, data_dir, home):
        """`status`, `chats` and `read` succeed, each with every request sent to `home`."""
        for follow_up in FOLLOW_UPS:
            run, requests = self.run_logged(data_dir, *follow_up)
            self.assertEqual(run.status, 0, run.out + run.err)
            if follow_up == ["status"]:
                self.assertTrue(run.json()["authorized"])
            self.assertTrue(requests)
            self.assertEqual({dc for dc, _ in requests}, {home}, follow_up)

    def test_a_failed_move_keeps_the_home_and_its_key(self):
        self.start()
        cases = [
            # No key for DC 3, and none can be made: the program trusts only Telegram's RSA keys.
            ("no key", "home", ["chats"],
             [{"method": "messages.getDialogs", "dc": 2, "error": "USER_MIGRATE_3"}],
             "Cannot use Telegram data center 3: Cannot create an authorization key: "),
            ("import refused", "all", ["read", "user:2000", "-n", "1"],
             [{"method": "messages.getHistory", "dc": 2, "error": "NETWORK_MIGRATE_5"},
              {"method": "auth.importAuthorization", "dc": 5, "error": "AUTH_BYTES_INVALID"}],
             "Cannot use Telegram data center 5: AUTH_BYTES_INVALID"),
            # Last: the rule drops every import on DC 4 from now on.
            ("connection dropped", "all", ["chats"],
             [{"method": "messages.getDialogs", "dc": 2, "error": "USER_MIGRATE_4"},
              {"method": "auth.importAuthorization", "dc": 4, "drop": True, "times": None}],
             "Cannot use Telegram data center 4: Connection to Telegram lost"),
        ]
        for name, keys, command, rules, message in cases:
            with self.subTest(name):
                data_dir = self.seeded(name.replace(" ", "_"), keys)
                seeded = session_rows(data_dir)
                self.assertEqual(seeded[0], [(2,)])
                for rule in rules:
                    self.dc.command({"inject": rule})
                run, _ = self.run_logged(data_dir, *command)
                self.assertEqual(run.status, 1, run.out)
                error = self.assertErrorObject(run, "operation_failed")["error"]["message"]
                self.assertTrue(error.startswith(message), error)
                self.assertEqual(session_rows(data_dir), seeded)

                self.assertFollowUpsWorkOn(data_dir, 2)
                self.assertEqual(session_rows(data_dir), seeded)

    def test_a_move_that_succeeds_is_stored_and_taken_by_the_next_process(self):
        self.start()
        data_dir = self.seeded("data_moved", "all")
        _, seeded_keys = session_rows(data_dir)
        self.dc.command({"inject": {"method": "messages.getDialogs", "dc": 2,
                                    "error": "USER_MIGRATE_3"}})
        run, requests = self.run_logged(data_dir, "chats")
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertEqual([chat["id"] for chat in run.json()["chats"]], ["user:2000"])
        # The authorization went along before the request was sent again on DC 3.
        moved = requests[requests.index((2, "messages.getDialogs")):]
        self.assertEqual(moved, [(2, "messages.getDialogs"), (2, "auth.exportAuthorization"),
                                 (3, "auth.importAuthorization"), (3, "messages.getDialogs")])
        self.assertEqual(session_rows(data_dir), ([(3,)], seeded_keys))

        self.assertFollowUpsWorkOn(data_dir, 3)
        self.assertEqual(session_rows(data_dir), ([(3,)], seeded_keys))


if __name__ == "__main__":
    unittest.main()
