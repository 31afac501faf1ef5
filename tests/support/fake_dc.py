"""Starts the fake data center for a test and seeds data directories that talk to it."""

import copy
import json
import os
import select
import subprocess

# Imported for what it does: what a test makes in its temporary directory goes with the entry,
# also when ctest kills the entry.
import entry_directory  # pylint: disable=unused-import
from test_budget import remaining

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_DC = os.path.join(os.path.dirname(HERE), "fake_dc")
ACCOUNTS = os.path.join(HERE, "accounts")


def load_account(name, **changes):
    """The account fixture accounts/NAME.json with the top-level keys in `changes` replaced."""
    with open(os.path.join(ACCOUNTS, name + ".json"), encoding="utf-8") as f:
        account = json.load(f)
    account.update(copy.deepcopy(changes))
    return account


class FakeDc:
    """One running fake data center scripted by `account`; stop() ends it."""

    def __init__(self, workdir, account):
        self.workdir = workdir
        self.log_path = os.path.join(workdir, "requests.jsonl")
        self.ready_path = os.path.join(workdir, "ready.json")
        account_path = os.path.join(workdir, "account.json")
        with open(account_path, "w", encoding="utf-8") as f:
            json.dump(account, f)
        # stdin is a pipe: the server ends when the test lets go of it, even after a crash.
        self.process = subprocess.Popen(
            ["node", os.path.join(FAKE_DC, "server.js"), "--account", account_path,
             "--log", self.log_path, "--ready-file", self.ready_path, "--quiet"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            line = self._next_line("the fake data center to start")
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise
        if not line:
            self.process.wait()
            raise RuntimeError("the fake data center did not start")
        self.ready = json.loads(line)

    def _next_line(self, what):
        """The server's next line of output (it writes one line at a time), within the entry's
        budget."""
        if not select.select([self.process.stdout], [], [], remaining(what))[0]:
            raise AssertionError(f"the budget ran out waiting for {what}")
        return self.process.stdout.readline()

    def seed(self, data_dir, *options):
        """Writes DIR/telegram.session with the fake DCs' addresses and the home key."""
        subprocess.run(["/usr/bin/python3", os.path.join(FAKE_DC, "seed_session.py"),
                        "--ready", self.ready_path, "--data-dir", data_dir, *options],
                       check=True, stdout=subprocess.DEVNULL,
                       timeout=remaining("the session to be seeded"))

    def command(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self._next_line(f"the answer to {command}"))
        if not answer.get("ok"):
            raise RuntimeError(f"fake data center refused {command}: {answer}")
        return answer

    def requests(self, kind="rpc"):
        """The logged requests of one kind, oldest first.

        The server may be writing a line as the log is read: only lines that end in a newline
        are complete."""
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            entries = [json.loads(line) for line in f if line.endswith("\n") and line.strip()]
        return [entry for entry in entries if entry.get("kind") == kind]

    def methods(self):
        return [entry["method"] for entry in self.requests()]

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
