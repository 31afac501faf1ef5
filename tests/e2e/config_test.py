"""Configuration errors and logging, as they reach stdout and stderr."""

import json
import os
import re
import subprocess
import unittest

from test_budget import remaining
from vintorak_run import BINARY, VintorakTestCase

HASH = "0123456789abcdef0123456789abcdef"


class ConfigurationErrors(VintorakTestCase):
    def test_malformed_dotenv(self):
        self.write_dotenv("TELEGRAM_API_ID=1\nnot a line\n")
        env = self.env(TELEGRAM_API_ID="1", TELEGRAM_API_HASH=HASH)
        run = self.run_vintorak("status", env=env)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.err, "")
        self.assertEqual(run.out.count("\n"), 1)
        self.assertErrorObject(run, "configuration_error",
                               "Cannot parse .env; check KEY=VALUE syntax")
        pretty = self.run_vintorak("--pretty", "status", env=env)
        document = self.assertErrorObject(pretty, "configuration_error")
        self.assertEqual(pretty.out, json.dumps(document, indent=2) + "\n")

    def test_unreadable_dotenv(self):
        os.symlink(".env", os.path.join(self.cwd, ".env"))  # a loop: no one can open it
        run = self.run_vintorak("chats")
        self.assertEqual(run.status, 1)
        self.assertErrorObject(run, "configuration_error",
                               "Cannot read .env: Too many levels of symbolic links")

    def test_mcp_sends_its_configuration_error_to_stderr_only(self):
        self.write_dotenv("=broken\n")
        run = self.run_vintorak("--pretty", "mcp")
        self.assertEqual(run.status, 1)
        self.assertEqual(run.out, "")
        self.assertEqual(
            run.err,
            '{"error":{"code":"configuration_error","message":"Cannot parse .env; check '
            'KEY=VALUE syntax"},"schema_version":1}\n')

    def test_empty_data_directory(self):
        run = self.run_vintorak("status", env=self.env(VINTORAK_DATA_DIR=""))
        self.assertErrorObject(run, "configuration_error", "Data directory must not be empty")

    def test_good_dotenv_lets_the_command_run(self):
        # The credentials are read, so status gets as far as the session file (a directory).
        self.write_dotenv(f"export TELEGRAM_API_ID=12345\nTELEGRAM_API_HASH='{HASH}'\n")
        data_dir = os.path.join(self.cwd, "data")
        os.makedirs(os.path.join(data_dir, "telegram.session"))
        run = self.run_vintorak("--data-dir", data_dir, "status")
        self.assertErrorObject(
            run, "operation_failed",
            "State file must be a regular file: " + os.path.join(data_dir, "telegram.session"))


LOG_LINE = re.compile(
    r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z debug vintorak: data directory (.*)$")


class Logging(VintorakTestCase):
    def test_level_from_the_environment(self):
        run = self.run_vintorak("--data-dir", "/x/y", "status",
                                env=self.env(SPDLOG_LEVEL="debug"))
        lines = run.err.splitlines()
        self.assertEqual(len(lines), 1, run.err)
        match = LOG_LINE.match(lines[0])
        self.assertTrue(match, lines[0])
        self.assertEqual(match.group(1), "/x/y")
        self.assertNotIn("\x1b", run.err)
        self.assertEqual(run.json()["authorized"], False)  # the log never reaches stdout

    def test_warnings_only_by_default_or_when_the_filter_is_invalid(self):
        for level in (None, "not-a-level", "debug,nonsense", "vintorak="):
            with self.subTest(level=level):
                env = self.env() if level is None else self.env(SPDLOG_LEVEL=level)
                self.assertEqual(self.run_vintorak("status", env=env).err, "")

    def test_per_target_directive(self):
        run = self.run_vintorak("status", env=self.env(SPDLOG_LEVEL="vintorak=debug"))
        self.assertEqual(len(run.err.splitlines()), 1, run.err)

    def test_tui_logs_nothing_when_stderr_is_a_terminal(self):
        main, secondary = os.openpty()
        try:
            completed = subprocess.run([BINARY, "tui"], cwd=self.cwd,
                                       env=self.env(SPDLOG_LEVEL="debug"),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=secondary,
                                       timeout=remaining("vintorak tui"))
            os.close(secondary)
            secondary = None
            written = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:  # EIO: the terminal has no writer left
                    break
                if not chunk:
                    break
                written += chunk
        finally:
            if secondary is not None:
                os.close(secondary)
            os.close(main)
        self.assertEqual(written, b"")
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(json.loads(completed.stdout)["error"]["code"], "operation_failed")

    def test_tui_logs_when_stderr_is_redirected(self):
        run = self.run_vintorak("tui", env=self.env(SPDLOG_LEVEL="debug"))
        self.assertEqual(len(run.err.splitlines()), 1, run.err)


if __name__ == "__main__":
    unittest.main()
