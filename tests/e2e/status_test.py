"""`vintorak status` against the fake data center: the session file, the lock and the profile."""

import fcntl
import json
import os
import sqlite3
import stat
import time
import unittest

from fake_dc import load_account
from vintorak_run import API_ENV as API
from vintorak_run import FakeDcTestCase, VintorakTestCase

IN_USE = ("This Telegram session is already in use. Stop the other vintorak CLI/MCP process, "
          "or use a separate --data-dir and login")


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class StatusWithoutSessionFile(VintorakTestCase):
    """No session file: the answer comes without credentials, files or network."""

    def test_answers_signed_out_and_creates_nothing(self):
        data_dir = os.path.join(self.cwd, "data")
        session = os.path.join(data_dir, "telegram.session")
        for args in (["--data-dir", data_dir, "status"], ["status", "--pretty"]):
            with self.subTest(args=args):
                env = self.env(VINTORAK_DATA_DIR=data_dir)
                run = self.run_vintorak(*args, env=env)
                self.assertEqual(run.status, 0, run.out)
                self.assertEqual(run.err, "")
                expected = {"authorized": False, "session_file": session}
                if "--pretty" in args:
                    self.assertEqual(run.out, json.dumps(expected, indent=2) + "\n")
                else:
                    self.assertEqual(run.out, json.dumps(expected, separators=(",", ":")) + "\n")
        self.assertFalse(os.path.lexists(data_dir))

    def test_dangling_link_counts_as_no_session(self):
        data_dir = os.path.join(self.cwd, "data")
        os.mkdir(data_dir, 0o700)
        os.symlink("missing", os.path.join(data_dir, "telegram.session"))
        run = self.run_vintorak("--data-dir", data_dir, "status")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.json()["authorized"], False)
        self.assertEqual(sorted(os.listdir(data_dir)), ["telegram.session"])

    def test_path_that_is_not_utf8_fails_the_output(self):
        run = self.run_vintorak("--data-dir", os.fsencode(self.cwd) + b"/caf\xe9", "status")
        self.assertEqual(run.status, 1)
        self.assertErrorObject(run, "operation_failed", "path contains invalid UTF-8 characters")


class StatusRefusals(VintorakTestCase):
    """A session file exists, but connecting fails before any request."""

    def setUp(self):
        super().setUp()
        self.data_dir = os.path.join(self.cwd, "data")
        os.mkdir(self.data_dir, 0o700)
        self.session = os.path.join(self.data_dir, "telegram.session")

    def status(self, **env):
        return self.run_vintorak("--data-dir", self.data_dir, "status", env=self.env(**env))

    def test_missing_credentials_fail_before_any_file_is_created(self):
        open(self.session, "wb").close()
        run = self.status()
        self.assertEqual(run.status, 1)
        message = self.assertErrorObject(run, "operation_failed")["error"]["message"]
        self.assertIn("TELEGRAM_API_ID", message)
        self.assertEqual(os.listdir(self.data_dir), ["telegram.session"])

    def test_link_or_directory_at_the_session_path_is_refused(self):
        target = os.path.join(self.cwd, "elsewhere")
        with open(target, "wb") as f:
            f.write(b"kept")
        for make in (lambda: os.symlink(target, self.session), lambda: os.mkdir(self.session)):
            with self.subTest(make=make):
                make()
                run = self.status(**API)
                self.assertEqual(run.status, 1)
                self.assertErrorObject(run, "operation_failed",
                                       f"State file must be a regular file: {self.session}")
                if os.path.islink(self.session):
                    os.remove(self.session)
                else:
                    os.rmdir(self.session)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"kept")

    def test_lock_held_by_another_process_fails_at_once(self):
        open(self.session, "wb").close()
        lock = os.open(os.path.join(self.data_dir, "session.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            started = time.monotonic()
            run = self.status(**API)
            self.assertLess(time.monotonic() - started, 5)
            self.assertEqual(run.status, 1)
            self.assertErrorObject(run, "operation_failed",
                                   IN_USE + ": Resource temporarily unavailable")
            self.assertEqual(os.path.getsize(self.session), 0)  # the store never opened it
        finally:
            os.close(lock)


class StatusAgainstTheFakeDc(FakeDcTestCase):
    def start(self, changes=None):
        """The fake data center for Ada's account with `changes`, and its data directory."""
        return self.start_fake_dc(load_account("ada", **(changes or {})))

    def status(self, data_dir, *args):
        return self.run_with_data(data_dir, "status", *args)

    def test_signed_in_shows_the_profile(self):
        dc, data_dir = self.start()
        run = self.status(data_dir)
        self.assertEqual(run.status, 0, run.out + run.err)
        session = os.path.join(data_dir, "telegram.session")
        self.assertEqual(
            run.out,
            '{"authorized":true,"name":"Ada Lovelace","session_file":"' + session +
            '","user_id":"1000","username":"ada"}\n')
        self.assertEqual(dc.methods(), ["updates.getState", "users.getUsers"])
        profile = dc.requests()[1]
        self.assertEqual(profile["params"], {"id": [{"_": "inputUserSelf"}]})
        init = [w for w in dc.requests()[0]["wrappers"] if w["_"] == "initConnection"]
        self.assertEqual(init[0]["apiId"], 12345)
        self.assertEqual(init[0]["deviceModel"], "vintorak CLI / MCP")
        self.assertEqual(init[0]["appVersion"], "0.1.0")
        # The lock went with the process: the next run gets it.
        self.assertEqual(self.status(data_dir).status, 0)

    def test_account_without_username_or_first_name(self):
        _, data_dir = self.start(
            {"self": {"id": 1099511627775, "access_hash": "5", "last_name": "Lovelace"}})
        document = self.status(data_dir).json()
        self.assertEqual(document["name"], " Lovelace")
        self.assertEqual(document["user_id"], "1099511627775")
        self.assertNotIn("username", document)

    def test_signed_out_session(self):
        dc, data_dir = self.start({"logged_in": False})
        run = self.status(data_dir)
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertEqual(run.json(), {"authorized": False,
                                      "session_file": os.path.join(data_dir, "telegram.session")})
        self.assertEqual(dc.methods(), ["updates.getState"])

    def test_profile_failure_is_the_commands_failure(self):
        dc, data_dir = self.start({"inject": [
            {"method": "users.getUsers", "error": "USER_DEACTIVATED_BAN", "code": 400}]})
        run = self.status(data_dir, "--pretty")
        self.assertEqual(run.status, 1)
        message = self.assertErrorObject(run, "operation_failed")["error"]["message"]
        self.assertIn("USER_DEACTIVATED_BAN", message)

    def test_session_store_keeps_its_layout(self):
        _, data_dir = self.start()
        self.assertEqual(self.status(data_dir).status, 0)
        self.assertEqual(mode(data_dir), 0o700)
        for name in ("session.lock", "telegram.session"):
            self.assertEqual(mode(os.path.join(data_dir, name)), 0o600, name)
        self.assertEqual(os.path.getsize(os.path.join(data_dir, "session.lock")), 0)
        db = sqlite3.connect(os.path.join(data_dir, "telegram.session"))
        try:
            self.assertEqual(db.execute("PRAGMA user_version").fetchone(), (1,))
        finally:
            db.close()


if __name__ == "__main__":
    unittest.main()
