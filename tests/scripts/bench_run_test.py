"""bench/run asked for help prints its usage and starts nothing: no build, no benchmark."""

import os
import subprocess
import tempfile
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPOSITORY, "bench", "run")


class BenchRunHelp(unittest.TestCase):
    def test_help_prints_usage_and_runs_nothing(self):
        with tempfile.TemporaryDirectory(prefix="bench-run-") as directory:
            # A build directory that does not exist: any build or benchmark would fail on it.
            build = os.path.join(directory, "build")
            for args in (["--help"], ["-h"], ["--benchmark_filter=tokens", "--help"]):
                with self.subTest(args=args):
                    run = subprocess.run([SCRIPT, *args], capture_output=True, text=True,
                                         timeout=60, env=dict(os.environ, BUILD_DIR=build))
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertTrue(run.stdout.startswith("usage: bench/run"), run.stdout)
                    self.assertIn("-h, --help", run.stdout)
                    self.assertEqual(run.stderr, "")
                    self.assertFalse(os.path.exists(build))


if __name__ == "__main__":
    unittest.main()
