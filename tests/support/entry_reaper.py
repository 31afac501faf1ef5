"""Removes a test entry's directory once the entry's process has ended, whichever way.

    entry_reaper.py DIRECTORY

Started by the entry (entry_directory.py, entry_directory.mjs) in a session of its own, so that
nothing which kills the entry with its process group reaches it, with a pipe as its standard
input whose other end the entry holds for its life. The end of that input means the entry has
ended: by itself, or killed by ctest at its TIMEOUT. Then every process still using the
directory (running in it, or naming it in its command line: a fake data center, a program run
on a data directory there) is killed, and the directory is removed.
"""

import os
import shutil
import signal
import sys
import time

# How long killed processes get to be gone before the directory is removed all the same.
GRACE = 10.0


def users_of(directory):
    """The processes other than this one that run in `directory` or name it in their command
    line."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            cwd = os.readlink(f"/proc/{entry}/cwd")
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().decode(errors="replace")
        except OSError:
            continue
        if cwd == directory or cwd.startswith(directory + "/") or directory in command:
            found.append(int(entry))
    return found


def main():
    directory = os.path.realpath(sys.argv[1])
    sys.stdin.buffer.read()
    deadline = time.monotonic() + GRACE
    while (users := users_of(directory)) and time.monotonic() < deadline:
        for pid in users:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
    shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
