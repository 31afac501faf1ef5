"""Processes killed with SIGKILL at random points of a login, of a listing that writes the peer
cache, and of a download, many times over: afterwards the session database is sound, the lock
is free, the session opens and works, and the media cache holds no file under its final name
that is not the whole file. The points come from a seeded generator (VINTORAK_CRASH_SEED
replays another run). The listing and the download are a test each; the login's kills, each
with a data center of its own, are shared by two tests: kills in its QR phase, and kills around
its sign-in, after the phone has scanned the code."""

import os
import random
import select
import signal
import subprocess
import tempfile
import time
import unittest

from harness import ACCOUNT, CHUNK, Scenario, asset_token, left_of_budget, leftovers, program_env
from test_budget import remaining
from vintorak_run import BINARY

SEED = int(os.environ.get("VINTORAK_CRASH_SEED", "20261214"))
KILLS = 12
# Each kill of a login starts a data center of its own, which costs most of the attempt: the
# kills are shared by the login's two phases, so that each test fits its budget on a busy machine.
LOGIN_KILLS = KILLS // 2
# A document of many chunks, each answer held back a little, so a download takes a while.
LARGE_MESSAGE = 10
LARGE_SIZE = 12 * CHUNK + 4321
LARGE_ASSET = asset_token("user:2000", LARGE_MESSAGE, 6010)
# Seconds a run let go to its end may take: only a guard against a hang, generous for a loaded
# machine.
ENDS_WITHIN = 120
# A login here takes a second, many more on a loaded machine: its QR phase is given ample time,
# as one that ran out would fail the login after a kill.
LOGIN = ["login", "--timeout", "120"]
# A block of the QR code that a login draws on stderr once it has a login token to show.
QR_BLOCK = "\u2588".encode()


def large_account():
    messages = dict(ACCOUNT["messages"])
    messages["user:2000"] = messages["user:2000"] + [
        {"id": LARGE_MESSAGE, "date": 1700000500, "media": {"document": {
            "id": "6010", "access_hash": "71", "dc": 2, "mime_type": "video/mp4",
            "size": LARGE_SIZE}}}]
    return {"messages": messages, "generate": {"dialogs": 600}}


def spawn(scenario, *args, stderr=subprocess.DEVNULL):
    return subprocess.Popen([BINARY, "--data-dir", scenario.data_dir, *args], cwd=scenario.home,
                            env=program_env(scenario.home), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=stderr, start_new_session=True)


def start_login(scenario):
    return spawn(scenario, *LOGIN, stderr=subprocess.PIPE)


def scan_when_shown(scenario, login):
    """Waits for the `login` process to show its QR code, and lets the phone scan it; False
    when the login ended without one (its session was signed in already)."""
    shown = b""
    while QR_BLOCK not in shown:
        if select.select([login.stderr], [], [], remaining("a login to show its QR code"))[0]:
            chunk = os.read(login.stderr.fileno(), 65536)
            if not chunk:
                return False
            shown += chunk
    scenario.dc.command({"scan_login": {}})
    return True


def log_in(scenario):
    """The exit status and stdout of a login run to its end, its code scanned once shown."""
    login = start_login(scenario)
    try:
        scan_when_shown(scenario, login)
    finally:
        # A login left unscanned waits, and is killed.
        status, out = finish(login)
    return status, out


def finish(process):
    """The exit status and stdout of a run let go to its end; one still running after
    ENDS_WITHIN, or when the entry's budget ends, is killed (it is a session of its own, which
    nothing else would end)."""
    timeout = min(ENDS_WITHIN, left_of_budget())
    try:
        out, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None, f"still running after {timeout:.0f} s, killed"
    return process.returncode, out.decode()


def timed(action):
    started = time.monotonic()
    action()
    return time.monotonic() - started


def kill_after(process, seconds):
    """SIGKILL after `seconds` unless the process ended first: None when it was killed, else
    how long it ran."""
    started = time.monotonic()
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGKILL)
        process.wait()
        return None
    finally:
        process.stdout.close()
        if process.stderr:
            process.stderr.close()
    return time.monotonic() - started


def kill_repeatedly(name, window, attempt, kills=KILLS):
    """Calls `attempt(point)` with seeded random points within `window` seconds until `kills`
    runs were killed; it returns what kill_after did and the problems found after it. A run that
    ended before its point makes its length the window, so the points follow the machine's
    pace. All problems found, and how many runs were killed."""
    draw = random.Random(f"{SEED}:{name}")
    problems = []
    killed = 0
    for _ in range(3 * kills):
        if killed == kills:
            break
        remaining(f"{name}: {kills - killed} more runs to kill")
        ran, found = attempt(draw.uniform(0, window))
        problems += found
        if ran is None:
            killed += 1
        else:
            window = ran
    return problems, killed


def sound(scenario, partial_allowed):
    """Problems of the data directory after a run: as after any run, except that a killed
    download may leave its partial file (never a file under its final name)."""
    problems = leftovers(scenario.data_dir, scenario.document_sha256, scenario.large_sha256)
    if partial_allowed:
        problems = [p for p in problems if not p.startswith("partial file left")]
    return problems


class CrashSafety(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="vintorak-crash-")
        self.addCleanup(self.directory.cleanup)

    def scenario(self, name, changes=None, rules=(), signed_out=False):
        scenario = Scenario(os.path.join(self.directory.name, name), changes, rules, signed_out)
        scenario.large_sha256 = next((f["sha256"] for f in scenario.dc.ready["files"]
                                      if f["location"] == "document:6010"), None)
        return scenario

    def signed_out(self, name):
        # Keys for every data center, none signed in; the phone scans when the test says so.
        return self.scenario(name, {"logged_in": False, "login": {"scan_after_exports": None}},
                             signed_out=True)

    def login_crashes(self, name, after_scan):
        """Kills logins at random points, a fresh data center each time: from their start until
        their QR code is shown (opening the session, connecting, exporting a login token, drawing
        the code; as long as a login timed first took), or, with `after_scan`, from the phone's
        scan until their end (the export that signs in, the session stored, the profile)."""
        scenario = self.signed_out(name)
        try:
            started = time.monotonic()
            login = start_login(scenario)
            try:
                scan_when_shown(scenario, login)
                scanned = time.monotonic()
            finally:
                status, out = finish(login)
            self.assertEqual(status, 0, f"the login that is timed: {out}")
            window = time.monotonic() - scanned if after_scan else scanned - started
        finally:
            scenario.stop()
        attempts = iter(range(3 * LOGIN_KILLS))

        def attempt(point):
            scenario = self.signed_out(f"{name}{next(attempts)}")
            try:
                login = start_login(scenario)
                try:
                    if after_scan:
                        scan_when_shown(scenario, login)
                finally:
                    ran = kill_after(login, point)
                problems = sound(scenario, False)
                status, out = log_in(scenario)
                if status != 0 or '"authorized":true' not in out:
                    problems.append(f"the next login: {status} {out}")
                problems += scenario.usable_afterwards()
                since = "the scan" if after_scan else "its start"
                return ran, [f"{name} killed {point:.2f} s after {since}: {p}" for p in problems]
            finally:
                scenario.stop()
        return kill_repeatedly(name, window, attempt, LOGIN_KILLS)

    def repeated_crashes(self, name, args, rules=(), partial_allowed=False):
        """Runs `args` to its end twice, timing the second run, then kills it at random points
        on the same data directory, checking it after each kill; then one run to its end must
        succeed."""
        scenario = self.scenario(name, large_account(), rules)
        media = os.path.join(scenario.data_dir, "media")

        def attempt(point):
            ran = kill_after(spawn(scenario, *args), point)
            problems = sound(scenario, partial_allowed)
            # A download that got to its end is taken out of the cache, so that the next run
            # downloads again rather than finding it.
            for cached in os.listdir(media) if os.path.isdir(media) else ():
                if not cached.endswith(".part"):
                    os.remove(os.path.join(media, cached))
            status, out = finish(spawn(scenario, "status"))
            if status != 0:
                problems.append(f"status afterwards: {status} {out}")
            return ran, [f"{name} killed at {point:.2f}s: {p}" for p in problems]

        try:
            finish(spawn(scenario, *args))  # the data center's first answers come slower
            window = timed(lambda: finish(spawn(scenario, *args)))
            problems, killed = kill_repeatedly(name, window, attempt)
            status, out = finish(spawn(scenario, *args))
            if status != 0:
                problems.append(f"{name} after the kills: {status} {out}")
            problems += [f"{name} at last: {p}" for p in sound(scenario, False)]
        finally:
            scenario.stop()
        return problems, killed

    def assert_survived(self, problems, killed, kills=KILLS):
        self.assertEqual(problems, [], f"seed {SEED}")
        self.assertEqual(killed, kills, f"seed {SEED}")

    def test_kill_9_during_login_qr_phase(self):
        self.assert_survived(*self.login_crashes("login_qr", after_scan=False), LOGIN_KILLS)

    def test_kill_9_during_login_sign_in(self):
        self.assert_survived(*self.login_crashes("login_sign_in", after_scan=True), LOGIN_KILLS)

    def test_kill_9_during_listing(self):
        # The listing stores every peer of the pages it reads; the pages come slowly enough
        # that kills fall between them too.
        self.assert_survived(*self.repeated_crashes(
            "chats", ["chats", "--limit", "200"],
            rules=[{"method": "messages.getDialogs", "delay_ms": 50, "times": None}]))

    def test_kill_9_during_download(self):
        self.assert_survived(*self.repeated_crashes(
            "media", ["media", LARGE_ASSET], partial_allowed=True,
            rules=[{"method": "upload.getFile", "delay_ms": 100, "times": None}]))


if __name__ == "__main__":
    unittest.main()
