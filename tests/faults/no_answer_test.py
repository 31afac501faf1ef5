"""Every command and MCP tool when Telegram never answers one of its requests: the request's own
timeout (45 s; 30 s for the one-shot status's profile and for a login's password requests; the
time limit given to a login's QR phase) ends the run with the documented error, after one
request and no retry, and nothing is left behind. The cases run side by side, so the whole file
waits out one timeout.

The timeout is checked from the events that bound it: the run starts before its timer does, so
it lasts the whole timeout at least; and it ends at most LATE seconds after the timeout has run
out, counted from the request's arrival at the fake data center (for the QR phase, from the
first export of a login token), however long the busy machine took to get there. Apart from
that, a run still going at its hang guard is ended and fails as hung."""

import os
import tempfile
import unittest

from harness import COMMANDS, LATE, Scenario, run_all, within_budget


def timer_start(command, requests):
    """The logged request that comes right after the run's time limit starts: the unanswered
    request itself, or the first of the request that `timed_from` names."""
    if command.timed_from:
        return next(r for r in requests if r["method"] == command.timed_from)
    return next(r for r in command.targeted(requests) if r.get("injected"))


class NoAnswer(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="vintorak-no-answer-")
        self.addCleanup(self.directory.cleanup)

    def case(self, number, command):
        def run():
            scenario = Scenario(os.path.join(self.directory.name, str(number)),
                                command.signing_in, [command.rule(no_answer=True)],
                                signed_out=command.signing_in is not None)
            try:
                outcome = scenario.run(command, timeout=within_budget(
                    command.hang_guard, f"{command.name} to time out"))
                # A login that timed out leaves the session signed out.
                outcome.problems += scenario.usable_afterwards(
                    authorized=command.signing_in is None)
                return command, outcome
            finally:
                scenario.stop()
        return run

    def test_a_request_never_answered_times_out(self):
        cases = [self.case(i, command) for i, command in enumerate(COMMANDS)]
        for command, outcome in run_all(cases, workers=len(cases)):
            with self.subTest(command=command.name):
                self.assertEqual(outcome.problems, [])
                requests = outcome.log["rpc"]
                self.assertEqual(len(command.targeted(requests)), command.skip + 1,
                                 "the request that went unanswered was sent again")
                self.assertIsNotNone(outcome.error, outcome.result)
                self.assertEqual(outcome.error["message"], command.timed_out)
                # The program waits out the whole timeout,
                self.assertGreaterEqual(outcome.seconds, command.request_timeout)
                # and ends when it has run out once.
                start = timer_start(command, requests)
                late = outcome.ended - start["time"] - command.request_timeout
                self.assertLessEqual(late, LATE, f"ended {late:.1f} s after the timeout of "
                                     f"{command.request_timeout} s from {start['method']} ran out")


if __name__ == "__main__":
    unittest.main()
