"""The fake data center as a child process of an end-to-end test, and a data directory seeded
to talk to it."""

import json
import os
import shutil
import sqlite3
import subprocess
import threading

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAKE_DC_DIR = os.path.join(SOURCE_DIR, "tests", "fake_dc")

# Any well-formed values do: the fake data center takes every API ID and hash.
API_ENV = {"TELEGRAM_API_ID": "12345", "TELEGRAM_API_HASH": "0123456789abcdef0123456789abcdef"}


class FakeDc:
    """Starts server.js with an account description; stops it when the test ends."""

    def __init__(self, directory, account):
        self.directory = directory
        account_path = os.path.join(directory, "account.json")
        with open(account_path, "w", encoding="utf-8") as f:
            json.dump(account, f)
        self.log_path = os.path.join(directory, "requests.jsonl")
        self.ready_path = os.path.join(directory, "ready.json")
        node = shutil.which("node")
        assert node, "node must be on PATH"
        self._process = subprocess.Popen(
            [node, os.path.join(FAKE_DC_DIR, "server.js"), "--account", account_path,
             "--log", self.log_path, "--ready-file", self.ready_path, "--quiet"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._lock = threading.Lock()
        line = self._process.stdout.readline()
        assert line, "the fake data center did not start"
        self.ready = json.loads(line)

    def command(self, command):
        """Sends one command line and returns its answer."""
        with self._lock:
            self._process.stdin.write((json.dumps(command) + "\n").encode())
            self._process.stdin.flush()
            answer = json.loads(self._process.stdout.readline())
        assert answer.get("ok"), answer
        return answer

    def requests(self, kind="rpc"):
        """The logged requests of one kind, in order."""
        entries = []
        with open(self.log_path, encoding="utf-8") as f:
            for line in f:
                entry = json.loads(line)
                if entry.get("kind") == kind:
                    entries.append(entry)
        return entries

    def methods(self):
        return [(entry["dc"], entry["method"]) for entry in self.requests()]

    def seed(self, data_dir, *options):
        subprocess.run(
            ["/usr/bin/python3", os.path.join(FAKE_DC_DIR, "seed_session.py"),
             "--ready", self.ready_path, "--data-dir", data_dir, *options],
            check=True, capture_output=True)

    def stop(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()


def session_rows(data_dir, query):
    """Rows of the session database of a data directory."""
    db = sqlite3.connect("file:" + os.path.join(data_dir, "telegram.session") + "?mode=ro",
                         uri=True)
    try:
        return db.execute(query).fetchall()
    finally:
        db.close()
