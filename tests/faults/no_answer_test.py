"""Every command and MCP tool when Telegram never answers one of its requests: the request's own
timeout (45 s; 30 s for the one-shot status's profile and for a login's password requests; the
time limit given to a login's QR phase) ends the run with the documented error, and nothing is
left behind. The cases run side by side, so the whole file waits out one timeout. A run may go
past its timeout by as much as a busy machine needs; only one still going at its hang guard
fails as hung."""

import os
import tempfile
import unittest

from harness import COMMANDS, Scenario, run_all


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
                outcome = scenario.run(command, timeout=command.hang_guard)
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
                self.assertIsNotNone(outcome.error, outcome.result)
                self.assertEqual(outcome.error["message"], command.timed_out)
                # The program waits out the whole timeout, and then does end.
                self.assertGreaterEqual(outcome.seconds, command.request_timeout)
                self.assertLess(outcome.seconds, command.hang_guard)


if __name__ == "__main__":
    unittest.main()
