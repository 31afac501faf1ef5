"""Every command and MCP tool under each fault of the network or of Telegram that the program
must ride out or report: connections lost before or in the middle of an answer, a frame longer
than any answer, a refused salt, a data center clock far ahead or behind, a move to another
data center, and flood waits short and long. Each fault is a test of its own, over every command
and tool; one fake data center per case, the cases of a fault a few at a time."""

import os
import tempfile
import unittest

from harness import COMMANDS, Scenario, run_all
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
                outcome = scenario.run(command, timeout=command.hang_guard)
                # A login that failed leaves the session signed out, and usable as such.
                signed_in = command.signing_in is None or outcome.result is not None
                outcome.problems += scenario.usable_afterwards(authorized=signed_in)
                return command, fault, expected, outcome, evidence(scenario, fault, action)
            finally:
                scenario.stop()
        return run

    def check_every_command_under(self, fault):
        cases = [self.case(i, command, fault) for i, command in enumerate(COMMANDS)
                 if fault_for(command, fault) is not None]
        for command, fault, expected, outcome, applied in run_all(cases, workers=4):
            with self.subTest(command=command.name):
                self.assertEqual(outcome.problems, [])
                # None of these faults makes the program wait out a request's timeout.
                self.assertLess(outcome.seconds, command.request_timeout)
                # The fault reached the program.
                self.assertTrue(applied, "the fault did not happen")
                if FAULTS[fault][1] is not None:
                    self.assertEqual(len(applied), 1)
                if expected == OK:
                    self.assertIsNotNone(outcome.result, outcome.error)
                    if "path" in outcome.result:
                        self.assertTrue(os.path.isfile(outcome.result["path"]))
                    if command.signing_in:
                        self.assertIs(outcome.result["authorized"], True)
                else:
                    self.assertIsNotNone(outcome.error, outcome.result)
                    self.assertIn(expected, outcome.error["message"])
                if fault == "short flood wait":
                    self.assertGreaterEqual(outcome.seconds, 2)


# A test method a fault (test_bad_server_salt), so that each is a ctest entry of its own.
add_row_tests(FaultInjection, "", [(name, name) for name in FAULTS],
              FaultInjection.check_every_command_under)


def evidence(scenario, fault, action):
    """What shows that the fault reached the program: the rule applied, the login moved to
    another data center, or the skewed clock making the data center refuse a message ID."""
    if action:
        return [r for r in scenario.dc.requests() if r.get("injected")]
    if FAULTS[fault][1] == "migrate":
        return [e for e in scenario.dc.requests("login") if e["event"] == "home_dc"]
    return [r for r in scenario.dc.requests("service")
            if r["method"] == "bad_msg_notification" and r["error_code"] in (16, 17)]


if __name__ == "__main__":
    unittest.main()
