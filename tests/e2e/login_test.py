"""`vintorak login` against the fake data center: the QR exchange, redirection, expired tokens,
the time limit, Ctrl-C, the two-step password at a terminal, and the SVG file."""

import base64
import fcntl
import json
import os
import pty
import signal
import sqlite3
import stat
import subprocess
import termios
import threading
import time
import unittest

from fake_dc import load_account
from test_budget import remaining
from vintorak_run import API_ENV, BINARY, FakeDcTestCase

INSTRUCTIONS = ("Open Telegram on your phone → Settings → Devices → Link Desktop Device.\n"
                "Scan the QR code below. It refreshes automatically; Ctrl-C cancels.\n")
PROMPT = "Telegram two-step verification password: "
INCORRECT = "Incorrect password; try again.\n"
NO_TERMINAL = ("This account has a two-step verification password; run `vintorak login` in a "
               "terminal to type it")


def session_rows(data_dir, query):
    """Rows of the session database of a data directory."""
    db = sqlite3.connect("file:" + os.path.join(data_dir, "telegram.session") + "?mode=ro",
                         uri=True)
    try:
        return db.execute(query).fetchall()
    finally:
        db.close()


def _controlling_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Collector(threading.Thread):
    """Reads a stream to its end in the background."""

    def __init__(self, read):
        super().__init__(daemon=True)
        self._read = read
        self._chunks = []
        self._changed = threading.Condition()
        self.start()

    def run(self):
        while True:
            try:
                chunk = self._read()
            except OSError:  # a pseudo-terminal whose other side closed
                chunk = b""
            with self._changed:
                if not chunk:
                    self._chunks.append(None)
                    self._changed.notify_all()
                    return
                self._chunks.append(chunk)
                self._changed.notify_all()

    def text(self):
        with self._changed:
            return b"".join(c for c in self._chunks if c).decode("utf-8", "replace")

    def wait_for(self, needle, count=1):
        """The text so far, once `needle` shows `count` times in it; fails when the stream ends
        first or the test's budget runs out."""
        with self._changed:
            while True:
                text = b"".join(c for c in self._chunks if c).decode("utf-8", "replace")
                if text.count(needle) >= count:
                    return text
                if self._chunks and self._chunks[-1] is None:
                    raise AssertionError(f"{needle!r} did not appear; so far: {text!r}")
                self._changed.wait(remaining(f"{needle!r}; so far: {text!r}"))


class Login:
    """One running `vintorak login`, optionally with a pseudo-terminal as its terminal."""

    def __init__(self, test, *args, terminal=False, log_level=None, data_dir=None, ignored=()):
        """Without `terminal` the program runs in a session of its own, as agent hosts start it:
        it has no terminal to open. It starts with the signals `ignored` ignored."""
        self.terminal = None
        stdin = subprocess.DEVNULL
        if terminal:
            self.terminal, slave = pty.openpty()
            stdin = slave

        def preexec():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
            if terminal:
                _controlling_terminal()
        env = test.env(**API_ENV)
        if log_level:
            env["SPDLOG_LEVEL"] = log_level
        self.process = subprocess.Popen(
            [BINARY, "--data-dir", data_dir or test.data_dir, "login", *args],
            cwd=test.cwd, env=env, stdin=stdin, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, preexec_fn=preexec, start_new_session=not terminal)
        if terminal:
            self.terminal_side = slave  # kept to read the terminal's settings
            self.screen = Collector(lambda: os.read(self.terminal, 4096))
        self.stdout = Collector(lambda: self.process.stdout.read1(4096))
        self.stderr = Collector(lambda: self.process.stderr.read1(4096))

    def echo_on(self):
        return bool(termios.tcgetattr(self.terminal_side)[3] & termios.ECHO)

    def type(self, keys):
        os.write(self.terminal, keys.encode())

    def finish(self):
        try:
            self.process.wait(timeout=remaining("the login's end"))
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        self.stdout.join(10)
        self.stderr.join(10)
        self.process.stdout.close()
        self.process.stderr.close()
        if self.terminal is not None:
            os.close(self.terminal_side)
            self.screen.join(10)
            os.close(self.terminal)
        self.out = self.stdout.text()
        self.err = self.stderr.text()
        return self.process.returncode


class LoginTest(FakeDcTestCase):
    def start_dc(self, name="dc", **changes):
        """A fake data center for Ada's account, signed out unless `changes` say otherwise, and
        a data directory seeded for it, both under `name`."""
        account = load_account("ada", **{"logged_in": False, **changes})
        # Signed out: a key for every data center, none signed in, so a redirection needs no
        # key exchange.
        seed = () if account["logged_in"] else ("--keys", "all", "--no-self", "--no-update-state")
        self.dc, self.data_dir = self.start_fake_dc(account, name, seed)

    def login(self, *args, **options):
        return Login(self, *args, **options)

    def assertSignedIn(self, run):
        self.assertEqual(run.finish(), 0, run.err)
        self.assertEqual(run.out.count("\n"), 1)

        self.assertEqual(json.loads(run.out), {
            "authorized": True, "user_id": "1000", "name": "Ada Lovelace", "username": "ada",
            "session_file": os.path.join(self.data_dir, "telegram.session")})
        # The session is the account's: its user row and Telegram's update state.
        self.assertEqual(session_rows(self.data_dir, "SELECT peer_id, hash, subtype FROM peer_info"),
                         [(1000, -7001, 1)])
        self.assertEqual(session_rows(self.data_dir, "SELECT pts, qts, date, seq FROM update_state"),
                         [(100, 3, 1700000000, 7)])
        self.assertEqual(session_rows(self.data_dir, "SELECT * FROM channel_state"), [])

    def assertFailed(self, run, message):
        self.assertEqual(run.finish(), 1, run.err)

        self.assertEqual(json.loads(run.out),
                         {"schema_version": 1,
                          "error": {"code": "operation_failed", "message": message}})

    def exports(self):
        return [entry for entry in self.dc.requests() if entry["method"] == "auth.exportLoginToken"]

    def test_scan_signs_in_and_the_svg_file_lives_only_while_codes_are_shown(self):
        self.start_dc(login={"scan_after_exports": None})
        svg = os.path.join(self.cwd, "login.svg")
        run = self.login("--qr-file", svg)
        notice = f"QR SVG: {svg} (refreshes; removed when login ends)\n"
        shown = run.stderr.wait_for(notice)
        self.assertTrue(shown.startswith(INSTRUCTIONS), shown)
        self.assertIn("▀", shown)
        status = os.lstat(svg)
        self.assertTrue(stat.S_ISREG(status.st_mode))
        self.assertEqual(stat.S_IMODE(status.st_mode), 0o600)
        with open(svg, encoding="utf-8") as f:
            content = f.read()
        self.assertIn("<svg", content)
        self.assertTrue(content.endswith("</svg>\n"), content[-40:])

        self.dc.command({"scan_login": {}})
        self.assertSignedIn(run)
        self.assertFalse(os.path.lexists(svg))
        # The phone's scan woke the wait at once; the next export found the login done.
        self.assertEqual(len(self.exports()), 2)
        self.assertLess(self.exports()[1]["time"] - self.exports()[0]["time"], 20)

    def test_redirection_moves_the_session_to_the_accounts_data_center(self):
        self.start_dc(login={"migrate_to": 4})
        run = self.login(log_level="trace")
        self.assertSignedIn(run)
        # Even the most detailed log never shows a login token.
        for entry in self.dc.requests():
            if entry["method"] == "auth.importLoginToken":
                token = bytes.fromhex(entry["params"]["token"]["hex"])
                self.assertNotIn(token.hex(), run.err.lower())
                self.assertNotIn(base64.urlsafe_b64encode(token).decode().rstrip("="), run.err)
        self.assertEqual(session_rows(self.data_dir, "SELECT dc_id FROM dc_home"), [(4,)])
        self.assertEqual(self.dc.command({"ready": {}})["ready"]["home_dc"], 4)
        imports = [(e["dc"], e["method"]) for e in self.dc.requests()
                   if e["method"] == "auth.importLoginToken"]
        self.assertEqual(imports, [(4, "auth.importLoginToken")])

    def test_a_redirected_import_whose_answer_was_lost_still_signs_in(self):
        # DC 4 redeems the token but the connection drops before its answer: the import sent
        # again finds the token accepted, and an export on DC 4 finds the login done.
        self.start_dc(login={"migrate_to": 4}, inject=[
            {"method": "auth.importLoginToken", "apply": True, "drop": True}])
        run = self.login()
        self.assertSignedIn(run)
        self.assertEqual(session_rows(self.data_dir, "SELECT dc_id FROM dc_home"), [(4,)])
        after_import = [(e["dc"], e["method"]) for e in self.dc.requests()
                        if e["method"] in ("auth.importLoginToken", "auth.exportLoginToken")][-3:]
        self.assertEqual(after_import, [(4, "auth.importLoginToken"),
                                        (4, "auth.importLoginToken"),
                                        (4, "auth.exportLoginToken")])

    def test_an_expired_or_restarted_login_exports_again_after_a_second(self):
        for error in ("AUTH_TOKEN_EXPIRED", "AUTH_RESTART"):
            with self.subTest(error=error):
                self.start_dc(name=error,
                              inject=[{"method": "auth.exportLoginToken", "error": error}])
                run = self.login()
                self.assertSignedIn(run)
                exports = self.exports()
                self.assertEqual(len(exports), 3)  # refused, shown and scanned, signed in
                self.assertGreaterEqual(exports[1]["time"] - exports[0]["time"], 0.9)

    def test_the_time_limit_ends_an_unscanned_login_and_removes_the_svg_file(self):
        self.start_dc(login={"scan_after_exports": None})
        svg = os.path.join(self.cwd, "login.svg")
        started = time.monotonic()
        run = self.login("--timeout", "2", "--qr-file", svg)
        self.assertFailed(run, "QR login timed out; run `vintorak login` to try again")
        ended_at = time.time()
        self.assertGreaterEqual(time.monotonic() - started, 2)
        # The limit runs from the start of the QR phase, which comes before its first export
        # reaches the data center however slowly the program got there: a limit kept ends well
        # within 2 s of that export, a limit missed by seconds does not.
        self.assertLess(ended_at - self.exports()[0]["time"], 6)
        self.assertFalse(os.path.lexists(svg))

    def test_ctrl_c_cancels_the_login_and_removes_the_svg_file(self):
        self.start_dc(login={"scan_after_exports": None})
        svg = os.path.join(self.cwd, "login.svg")
        run = self.login("--qr-file", svg)
        run.stderr.wait_for("QR SVG:")
        run.process.send_signal(signal.SIGINT)
        self.assertFailed(run, "QR login cancelled")
        self.assertFalse(os.path.lexists(svg))

    def test_ending_signals_remove_the_svg_file_and_end_the_program_as_they_would(self):
        for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=ending.name):
                self.start_dc(name=ending.name, login={"scan_after_exports": None})
                svg = os.path.join(self.cwd, "login.svg")
                run = self.login("--qr-file", svg)
                run.stderr.wait_for("QR SVG:")
                run.process.send_signal(ending)
                self.assertEqual(run.finish(), -ending)
                self.assertEqual(run.out, "")
                self.assertFalse(os.path.lexists(svg))

    def test_signals_the_program_was_started_to_ignore_stay_ignored(self):
        # As under nohup, and for a script's background job: the ignored signal neither cancels
        # the login nor ends the program, which signs in once the phone scans.
        for ignored in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=ignored.name):
                self.start_dc(name=ignored.name, login={"scan_after_exports": None})
                svg = os.path.join(self.cwd, "login.svg")
                run = self.login("--qr-file", svg, ignored=(ignored,))
                run.stderr.wait_for("QR SVG:")
                run.process.send_signal(ignored)
                self.dc.command({"scan_login": {}})
                self.assertSignedIn(run)
                self.assertFalse(os.path.lexists(svg))

    def test_a_password_needs_a_terminal_to_be_typed(self):
        self.start_dc(password="hunter2")
        run = self.login()
        self.assertEqual(run.finish(), 1, run.err)
        message = json.loads(run.out)["error"]["message"]
        self.assertTrue(message.startswith(NO_TERMINAL + ": "), message)
        self.assertNotIn(PROMPT, run.err)
        self.assertNotIn("auth.checkPassword", self.dc.methods())

    def test_paths_are_checked_before_telegram_is_asked(self):
        self.start_dc()
        not_text = os.fsencode(self.data_dir) + b"\xe9"
        os.rename(self.data_dir, not_text)
        run = self.login(data_dir=not_text)
        self.assertFailed(run, "path contains invalid UTF-8 characters")
        os.rename(not_text, self.data_dir)

        missing = os.path.join(self.cwd, "missing", "login.svg")
        for qr_file, message in (
                ("", "QR file path must not be empty"),
                (missing, f"Cannot open private file {missing}: No such file or directory"),
                (self.cwd, f"State file must be a regular file: {self.cwd}")):
            with self.subTest(qr_file=qr_file):
                self.assertFailed(self.login("--qr-file", qr_file), message)
        self.assertEqual(self.dc.requests(), [])

    def test_a_signed_in_session_is_reported_with_nothing_on_stderr(self):
        self.start_dc(logged_in=True)
        svg = os.path.join(self.cwd, "login.svg")
        run = self.login("--qr-file", svg)
        self.assertEqual(run.finish(), 0, run.err)
        self.assertEqual(run.err, "")
        self.assertFalse(os.path.lexists(svg))

        self.assertEqual(json.loads(run.out)["user_id"], "1000")
        self.assertEqual(self.exports(), [])

    def test_an_existing_svg_path_fails_before_any_instruction(self):
        self.start_dc()
        svg = os.path.join(self.cwd, "login.svg")
        with open(svg, "w", encoding="utf-8") as f:
            f.write("mine")
        run = self.login("--qr-file", svg)
        self.assertFailed(run, f"Cannot open private file {svg}: File exists")
        self.assertEqual(run.err, "")
        self.assertEqual(self.dc.requests(), [])  # refused before connecting
        with open(svg, encoding="utf-8") as f:
            self.assertEqual(f.read(), "mine")

    def test_two_step_password_right_after_one_wrong_try(self):
        self.start_dc(password="hunter2")
        svg = os.path.join(self.cwd, "login.svg")
        run = self.login("--qr-file", svg, terminal=True, log_level="trace")
        run.screen.wait_for(PROMPT)
        # The QR phase is over before the prompt: its file is gone already. Its path was shown
        # on stderr, which may reach the test after the prompt does.
        self.assertFalse(os.path.lexists(svg))
        run.stderr.wait_for("QR SVG: ")
        run.type("wrong\n")
        run.screen.wait_for(PROMPT, count=2)
        run.type("hunter2\n")
        self.assertSignedIn(run)
        self.assertEqual(run.err.count(INCORRECT), 1)
        # Nothing typed was shown, and the password appears nowhere.
        self.assertNotIn("hunter2", run.screen.text())
        self.assertNotIn("wrong", run.screen.text())
        self.assertNotIn("hunter2", run.err)
        login_events = [e["event"] for e in self.dc.requests("login")]
        self.assertIn("password_wrong", login_events)
        self.assertEqual(login_events[-1], "signed_in")

    def test_three_wrong_passwords_end_the_login(self):
        self.start_dc(password="hunter2")
        run = self.login(terminal=True)
        for attempt in range(1, 4):
            run.screen.wait_for(PROMPT, count=attempt)
            run.type(f"wrong{attempt}\n")
        self.assertFailed(run, "Too many incorrect passwords; run `vintorak login` to try again")
        self.assertEqual(run.err.count(INCORRECT), 2)
        self.assertEqual(run.screen.text().count(PROMPT), 3)

    def test_a_stale_password_challenge_is_fetched_again_once(self):
        for times, signed_in in ((1, True), (2, False)):
            with self.subTest(times=times):
                self.start_dc(name=f"stale{times}", password="hunter2", inject=[
                    {"method": "auth.checkPassword", "error": "SRP_ID_INVALID", "times": times}])
                run = self.login(terminal=True)
                run.screen.wait_for(PROMPT)
                run.type("hunter2\n")
                if signed_in:
                    self.assertSignedIn(run)
                else:
                    self.assertEqual(run.finish(), 1, run.err)
                    message = json.loads(run.out)["error"]["message"]
                    self.assertTrue(message.startswith("Telegram two-step verification failed: "),
                                    message)
                    self.assertIn("SRP_ID_INVALID", message)
                # One prompt only: a stale challenge is no wrong password.
                self.assertEqual(run.screen.text().count(PROMPT), 1)
                self.assertNotIn(INCORRECT, run.err)
                self.assertEqual(self.dc.methods().count("account.getPassword"), 2)

    def test_an_account_that_does_not_exist_yet_is_refused(self):
        self.start_dc(inject=[{"method": "auth.exportLoginToken", "skip": 1, "result": {
            "_": "auth.loginTokenSuccess",
            "authorization": {"_": "auth.authorizationSignUpRequired"}}}])
        self.assertFailed(self.login(),
                          "Create a Telegram account in the official app before using QR login")

    def test_ctrl_c_at_the_password_prompt_ends_the_program_with_echo_back_on(self):
        self.start_dc(password="hunter2")
        run = self.login(terminal=True)
        run.screen.wait_for(PROMPT)
        self.assertFalse(run.echo_on())
        run.type("hun\x03")
        run.process.wait(timeout=remaining("the end of the login"))
        self.assertTrue(run.echo_on())
        self.assertEqual(run.finish(), -signal.SIGINT)
        self.assertEqual(run.out, "")


if __name__ == "__main__":
    unittest.main()
