"""Every command and MCP tool under each fault of the network or of Telegram that the program
must ride out or report: connections lost before or in the middle of an answer, a frame longer
than any answer, a refused salt, a data center clock far ahead or behind, a move to another
data center, and flood waits short and long. Each fault is a test of its own, over every command
and tool; one fake data center per case, the cases of a fault a few at a time.

The program carries on at once after each fault: the request the fault hit goes again (or on to
the data center the account moved to) within RECOVERS_WITHIN seconds of the fault, as the fake
data center's log times both. A fault that is ridden out only once one of the program's timers
has run out (a reconnection back-off, the connect timeout, the ping grace) fails there, however
busy the machine."""

import os
import tempfile
import unittest

from harness import COMMANDS, Scenario, run_all, within_budget
from row_tests import add_row_tests

OK = "ok"
# Each fault: account changes, the injected action, what the run must give.
FAULTS = {
    "connection dropped instead of the answer": ({}, {"drop": True}, OK),
    "connection lost mid-answer": ({}, {"cut_frame": True}, OK),
    "frame longer than any answer": ({}, {"oversized_frame": True}, OK),
    "bad_server_salt": ({}, {"bad_salt": True}, OK),
    "data center clock 15 minutes ahead": ({"clock_offset_seconds": 900}, None, OK),
    "data center clock 15 minutes behind": ({"clock_offset_seconds": -900}, None, OK),
    "moved to another data center": ({}, "migrate", OK),
    "short flood wait": ({}, {"error": "FLOOD_WAIT_2"}, OK),
    "long flood wait": ({}, {"error": "FLOOD_WAIT_3600"}, "FLOOD_WAIT_3600"),
}
# Seconds within which the program sends again the request a fault hit, on a busy machine: far
# less than the shortest of the timers a mishandled fault would wait out (the reconnection
# back-off at its longest, 5 s; the connect timeout, 10 s; the ping grace, 15 s).
RECOVERS_WITHIN = 3
# Seconds a fault makes the program wait on purpose before it sends the request again.
WAITS = {"short flood wait": 2}


def migration(command):
    # A file lives on one data center; the account as a whole moves.
    if command.target == "upload.getFile":
        return {"error": "FILE_MIGRATE_4"}
    return {"error": "USER_MIGRATE_4"}


def fault_for(command, fault):
    """The account changes, the injected action and the expected outcome of `fault` for
    `command`, or None where the fault does not apply."""
    changes, action, expected = FAULTS[fault]
    changes = {**(command.signing_in or {}), **changes}
    if action == "migrate" and command.signing_in:
        # Telegram moves a login by its own redirection, which the moved login already follows.
        if "login" in changes:
            return None
        return {**changes, "login": {"migrate_to": 4}}, None, expected
    if action == "migrate":
        action = migration(command)
    return changes, action, expected


class FaultInjection(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="vintorak-faults-")
        self.addCleanup(self.directory.cleanup)

    def case(self, number, command, fault):
        changes, action, expected = fault_for(command, fault)
        rules = [command.rule(**action)] if action else []

        def run():
            scenario = Scenario(os.path.join(self.directory.name, str(number)), changes, rules,
                                signed_out=command.signing_in is not None)
            try:
                outcome = scenario.run(command, timeout=within_budget(
                    command.hang_guard, f"{command.name} under the fault"))
                # A login that failed leaves the session signed out, and usable as such.
                signed_in = command.signing_in is None or outcome.result is not None
                outcome.problems += scenario.usable_afterwards(authorized=signed_in)
                return command, fault, expected, outcome, action
            finally:
                scenario.stop()
        return run

    def check_every_command_under(self, fault):
        cases = [self.case(i, command, fault) for i, command in enumerate(COMMANDS)
                 if fault_for(command, fault) is not None]
        for command, fault, expected, outcome, action in run_all(cases, workers=4):
            with self.subTest(command=command.name):
                self.assertEqual(outcome.problems, [])
                # The fault reached the program.
                applied = evidence(outcome.log, fault, action)
                self.assertTrue(applied, "the fault did not happen")
                if FAULTS[fault][1] is not None:
                    self.assertEqual(len(applied), 1)
                struck, following = recovery(outcome.log, command, fault, action)
                if expected == OK:
                    self.assertIsNotNone(following, "nothing was sent after the fault")
                    wait = following["time"] - struck["time"]
                    self.assertGreaterEqual(wait, WAITS.get(fault, 0))
                    self.assertLess(wait, WAITS.get(fault, 0) + RECOVERS_WITHIN,
                                    f"{following['method']} came {wait:.1f} s after the fault")
                else:
                    self.assertIsNone(following, "the refused request was sent again")
                # None of these faults makes the program wait out a request's timeout.
                self.assertLess(outcome.ended - struck["time"], command.request_timeout)
                if expected == OK:
                    self.assertIsNotNone(outcome.result, outcome.error)
                    if "path" in outcome.result:
                        self.assertTrue(os.path.isfile(outcome.result["path"]))
                    if command.signing_in:
                        self.assertIs(outcome.result["authorized"], True)
                else:
                    self.assertIsNotNone(outcome.error, outcome.result)
                    self.assertIn(expected, outcome.error["message"])


# A test method a fault (test_bad_server_salt), so that each is a ctest entry of its own.
add_row_tests(FaultInjection, "", [(name, name) for name in FAULTS],
              FaultInjection.check_every_command_under)


def evidence(log, fault, action):
    """What shows that the fault reached the program, in the run's `log`: the rule applied, the
    login moved to another data center, or the skewed clock making the data center refuse a
    message ID."""
    if action:
        return [r for r in log["rpc"] if r.get("injected")]
    if FAULTS[fault][1] == "migrate":
        return [e for e in log["login"] if e["event"] == "home_dc"]
    return [r for r in log["service"]
            if r["method"] == "bad_msg_notification" and r["error_code"] in (16, 17)]


def recovery(log, command, fault, action):
    """The logged entry of the fault, and of the request that carries on after it (None when
    none came): the faulted request sent again (on another data center after a move), the token
    of a moved login imported where the account lives, or the first request that the data center
    takes once the program has corrected its clock."""
    requests = log["rpc"]
    if action:
        targeted = command.targeted(requests)
        struck = next(i for i, r in enumerate(targeted) if r.get("injected"))
        return targeted[struck], next(iter(targeted[struck + 1:]), None)
    if FAULTS[fault][1] == "migrate":
        imported = next(i for i, r in enumerate(requests) if r["method"] == "auth.importLoginToken")
        moved = [r for r in requests[:imported] if r["method"] == "auth.exportLoginToken"][-1]
        return moved, requests[imported]
    refused = evidence(log, fault, action)[0]
    return refused, next((r for r in requests if r["time"] >= refused["time"]), None)


if __name__ == "__main__":
    unittest.main()
