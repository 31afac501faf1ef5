"""Gives the test entry that imports it a temporary directory of its own, and removes it when the
entry's process ends, whichever way.

Importing this module makes a fresh directory under the system's temporary directory and makes
it the temporary directory of this process and of every process it starts (TMPDIR): what the
entry's tests make with `tempfile`, and their fake data centers and program runs, lands there.
A reaper (entry_reaper.py) removes it, and ends what still uses it, once this process has ended,
also when ctest kills the entry at its TIMEOUT, which no cleanup of the test itself survives."""

import os
import subprocess
import sys
import tempfile

_REAPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "entry_reaper.py")


def _take_directory():
    """The entry's directory, with a reaper started for it (the one of the entry this process
    runs in when there is one already), and the end of the reaper's input that this process
    holds open, uninherited, for its life."""
    inherited = os.environ.get("VINTORAK_ENTRY_DIR")
    if inherited and os.path.isdir(inherited):
        return inherited, None
    directory = tempfile.mkdtemp(prefix="vintorak-entry-")
    reaper_input, held_open = os.pipe()
    subprocess.Popen([sys.executable, _REAPER, directory], stdin=reaper_input,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True)
    os.close(reaper_input)
    return directory, held_open


DIRECTORY, _HELD_OPEN = _take_directory()
os.environ["VINTORAK_ENTRY_DIR"] = DIRECTORY
os.environ["TMPDIR"] = DIRECTORY
tempfile.tempdir = DIRECTORY
