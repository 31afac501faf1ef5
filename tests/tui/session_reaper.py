"""Ends what a terminal test's tmux server runs, once the test lets go of it.

    session_reaper.py TMUX SOCKET DIRECTORY

Started by each TuiSession before its tmux server. It leaves its parent at once (so that
nothing which kills the test with its children reaches it; a test that runs past ctest's
time limit is killed so) and waits for the end of its standard input: the test closes it,
or the test process dies. Then it notes every process below the tmux server and every one
that runs in DIRECTORY (the panes start there, so this finds a program whose server is
already gone), kills the server, which hangs up the panes' terminals, and waits for those
processes to end. Any that outlive their terminal by GRACE seconds are killed and named on
standard output, one per line, as "PID COMMAND". Last it removes DIRECTORY and closes
standard output.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

# How long a program may take to end once its terminal is gone: far above what a loaded machine
# needs, counted from the server's end, which hangs up the terminals.
GRACE = 10.0


def parent_and_start(pid):
    """(parent pid, start time) of a live process, or None once it has ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
            stat = f.read()
    except OSError:
        return None
    # The command name in parentheses may hold spaces and parentheses of its own.
    fields = stat[stat.rindex(")") + 2:].split()
    if fields[0] == "Z":
        return None
    return int(fields[1]), fields[19]


def live_processes():
    """{pid: (parent pid, start time)} of every live process."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit() and (info := parent_and_start(int(entry))):
            found[int(entry)] = info
    return found


def descendants(processes, root):
    """{pid: start time} of every process below `root`."""
    children = {}
    for pid, (parent, start) in processes.items():
        children.setdefault(parent, []).append((pid, start))
    found = {}
    pending = [root]
    while pending:
        for pid, start in children.get(pending.pop(), []):
            found[pid] = start
            pending.append(pid)
    return found


def running_in(processes, directory):
    """{pid: start time} of every process whose working directory is `directory` or below."""
    found = {}
    for pid, (_, start) in processes.items():
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:
            continue
        if cwd == directory or cwd.startswith(directory + "/"):
            found[pid] = start
    return found


def still_running(processes):
    return {pid: start for pid, start in processes.items()
            if (parent_and_start(pid) or (None, None))[1] == start}


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def reap(tmux, socket, directory):
    """The processes that outlived the server, killed, as "PID COMMAND" lines."""
    shown = subprocess.run([tmux, "-S", socket, "display-message", "-p", "#{pid}"],
                           capture_output=True, text=True, check=False)
    everything = live_processes()
    processes = running_in(everything, directory)
    if shown.returncode == 0 and shown.stdout.strip().isdigit():
        processes.update(descendants(everything, int(shown.stdout)))
        subprocess.run([tmux, "-S", socket, "kill-server"], capture_output=True, check=False)
    deadline = time.monotonic() + GRACE
    while still_running(processes) and time.monotonic() < deadline:
        time.sleep(0.05)
    survivors = []
    for pid in still_running(processes):
        survivors.append(f"{pid} {command_of(pid)}")
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return survivors


def main():
    tmux, socket, directory = sys.argv[1:4]
    if os.fork() > 0:
        os._exit(0)
    os.setsid()
    sys.stdin.buffer.read()
    try:
        for line in reap(tmux, socket, os.path.realpath(directory)):
            print(line, flush=True)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
