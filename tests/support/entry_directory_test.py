"""An entry's temporary directory goes, with what still uses it, once the entry's process has
ended, whichever way: also when it is killed, as ctest kills an entry at its TIMEOUT."""

import os
import signal
import subprocess
import sys
import time
import unittest

from test_budget import remaining

HERE = os.path.dirname(os.path.abspath(__file__))
# An entry of its own: it makes its directory, starts a process that runs there and would
# outlive it, reports both, and ends as it is told.
ENTRY = """
import os, subprocess, sys, tempfile
import entry_directory
made = tempfile.mkdtemp(prefix="made-")
sleeper = subprocess.Popen(["sleep", "600"], cwd=made, start_new_session=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(entry_directory.DIRECTORY, made, sleeper.pid, flush=True)
if sys.argv[1] == "killed":
    os.kill(os.getpid(), 9)
"""


def alive(pid):
    """Whether `pid` runs (a zombie, already ended, does not)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class EntryDirectoryTest(unittest.TestCase):
    def test_the_directory_and_its_users_go_when_the_entry_ends(self):
        for ending in ("returns", "killed"):
            with self.subTest(ending):
                env = {k: v for k, v in os.environ.items() if k != "VINTORAK_ENTRY_DIR"}
                env["PYTHONPATH"] = HERE
                entry = subprocess.run([sys.executable, "-c", ENTRY, ending], env=env,
                                       capture_output=True, text=True,
                                       timeout=remaining("the entry"))
                directory, made, sleeper = entry.stdout.split()
                self.assertEqual(os.path.dirname(made), directory)
                self.assertTrue(os.path.basename(directory).startswith("vintorak-entry-"))
                if ending == "killed":
                    self.assertEqual(entry.returncode, -signal.SIGKILL)
                while os.path.exists(directory) or alive(int(sleeper)):
                    remaining(f"{directory} and process {sleeper} to go")
                    time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
