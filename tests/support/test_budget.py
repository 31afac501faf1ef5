"""The time a test entry is given, and the budget its waits share.

ctest ends an entry at its TIMEOUT, which CMake also passes as VINTORAK_TEST_TIMEOUT. Every wait
of the entry ends by one deadline, counted from the entry's own start (the start of this process,
which ctest ran) and some way short of that timeout, so that a wait that never ends fails naming
what it waited for, with time left to end what the test started. Nothing else limits a wait: a
loaded machine only makes a test slower."""

import os
import time

# Without ctest (a file run by hand) an entry gets what scripts/test gives by default.
TIMEOUT = float(os.environ.get("VINTORAK_TEST_TIMEOUT", "300"))
# The share of the timeout that the waits may use; the rest is for reporting and cleaning up.
SHARE = 0.85


def _seconds_since_start(pid):
    """Seconds since process `pid` started, from its start time in /proc."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        # The command name may hold spaces and parentheses: the fields follow its last ')'.
        fields = f.read().rsplit(")", 1)[1].split()
    started = int(fields[19]) / os.sysconf("SC_CLK_TCK")
    with open("/proc/uptime", encoding="ascii") as f:
        now = float(f.read().split()[0])
    return max(now - started, 0.0)


DEADLINE = time.monotonic() - _seconds_since_start(os.getpid()) + SHARE * TIMEOUT


def remaining(what="the test"):
    """Seconds left of the entry's budget; fails the test, naming `what` it waited for, once the
    budget has run out."""
    left = DEADLINE - time.monotonic()
    if left <= 0:
        raise AssertionError(f"the budget of {SHARE * TIMEOUT:.0f} s ran out waiting for {what}")
    return left
