"""Runs the vintorak binary the way a user or an agent host would, in a clean setting."""

import json
import os
import subprocess
import tempfile
import unittest

from fake_dc import FakeDc
from test_budget import remaining

BINARY = os.environ.get("VINTORAK_BIN", "")

# Any well-formed values do: the fake data center takes every API ID and hash.
API_ENV = {"TELEGRAM_API_ID": "12345", "TELEGRAM_API_HASH": "0123456789abcdef0123456789abcdef"}


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = (completed.stdout or b"").decode("utf-8")
        self.err = (completed.stderr or b"").decode("utf-8")

    def json(self):
        """The one JSON document on stdout."""
        assert self.out.endswith("\n") and self.out.count("\n") >= 1, self.out
        return json.loads(self.out)


class VintorakTestCase(unittest.TestCase):
    """Each test gets an empty working directory and home, and no Telegram settings."""

    def setUp(self):
        self.assertTrue(BINARY, "VINTORAK_BIN must name the built binary")
        self._dir = tempfile.TemporaryDirectory(prefix="vintorak-e2e-")
        # A cleanup, not tearDown: cleanups run last registered first, so what a test starts
        # in the directory (a fake data center writing its log) stops before it is removed.
        self.addCleanup(self._dir.cleanup)
        self.cwd = self._dir.name
        self.home = os.path.join(self.cwd, "home")
        os.mkdir(self.home)

    def env(self, **extra):
        keep = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL")}
        keep["HOME"] = self.home
        keep.update(extra)
        return keep

    def write_dotenv(self, text):
        with open(os.path.join(self.cwd, ".env"), "w", encoding="utf-8") as f:
            f.write(text)

    def run_vintorak(self, *args, env=None, **popen):
        completed = subprocess.run(
            [BINARY, *args],
            cwd=self.cwd,
            env=self.env() if env is None else env,
            stdin=subprocess.DEVNULL,
            capture_output="stdout" not in popen and "stderr" not in popen,
            timeout=remaining(f"vintorak {args}"),
            **popen,
        )
        return Run(completed)

    def assertErrorObject(self, run, code, message=None):
        document = run.json()
        self.assertEqual(sorted(document), ["error", "schema_version"])
        self.assertEqual(document["schema_version"], 1)
        self.assertEqual(document["error"]["code"], code)
        if message is not None:
            self.assertEqual(document["error"]["message"], message)
        return document


class FakeDcTestCase(VintorakTestCase):
    """A test with fake data centers on loopback and data directories seeded for them."""

    def start_fake_dc(self, account, name="dc", seed=()):
        """Starts a fake data center for `account` in the folder `name` of the working
        directory and seeds NAME/data for it (`seed`: options of seed_session.py). Returns the
        data center and the data directory; the data center stops when the test ends."""
        directory = os.path.join(self.cwd, name)
        os.makedirs(directory, exist_ok=True)
        dc = FakeDc(directory, account)
        self.addCleanup(dc.stop)
        data_dir = os.path.join(directory, "data")
        dc.seed(data_dir, *seed)
        return dc, data_dir

    def run_with_data(self, data_dir, *args, **env):
        """Runs `vintorak --data-dir DATA_DIR ARGS...` with credentials in the environment."""
        return self.run_vintorak("--data-dir", data_dir, *args, env=self.env(**API_ENV, **env))
