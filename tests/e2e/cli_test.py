"""The command line as a user sees it: statuses, streams, help and version texts."""

import json
import os
import unittest

from vintorak_run import VintorakTestCase


class ParseErrors(VintorakTestCase):
    def test_bare_invocation_is_the_help_as_a_compact_error(self):
        self.write_dotenv("this is not a .env file\n")  # never read for a parse error
        run = self.run_vintorak(env=self.env(SPDLOG_LEVEL="trace"))
        self.assertEqual(run.status, 2)
        self.assertEqual(run.err, "")
        self.assertEqual(run.out.count("\n"), 1)
        help_text = self.run_vintorak("-h").out
        self.assertErrorObject(run, "invalid_arguments", help_text)
        self.assertTrue(run.out.startswith('{"error":{"code":"invalid_arguments","message":'))
        self.assertTrue(run.out.endswith(',"schema_version":1}\n'))

    def test_parse_errors_are_compact_whatever_pretty_says(self):
        for args in (["--pretty", "--bogus"], ["status", "--pretty", "-q", "x"],
                     ["read", "user:1", "--days", "7", "--since", "2026-10-01", "--pretty"],
                     ["read", "user:1", "-n", "0", "--pretty"]):
            with self.subTest(args=args):
                run = self.run_vintorak(*args)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.err, "")
                self.assertEqual(run.out.count("\n"), 1)
                message = self.assertErrorObject(run, "invalid_arguments")["error"]["message"]
                self.assertTrue(message.startswith("error: "), message)
                self.assertNotIn("\x1b", message)

    def test_value_messages_reach_the_user(self):
        run = self.run_vintorak("read", "user:1", "--count", "1000001")
        self.assertIn("count must be between 1 and 1000000",
                      self.assertErrorObject(run, "invalid_arguments")["error"]["message"])
        run = self.run_vintorak("chats", "--limit", "201")
        self.assertIn("limit must be between 1 and 200",
                      self.assertErrorObject(run, "invalid_arguments")["error"]["message"])

    def test_argument_that_is_not_utf8(self):
        run = self.run_vintorak("read", b"caf\xe9")
        self.assertEqual(run.status, 2)
        self.assertIn("invalid UTF-8",
                      self.assertErrorObject(run, "invalid_arguments")["error"]["message"])
        # A path may be any bytes: this one parses, and the command runs.
        run = self.run_vintorak("--data-dir", b"/tmp/caf\xe9", "status")
        self.assertEqual(run.status, 1)
        self.assertErrorObject(run, "operation_failed")


class HelpAndVersion(VintorakTestCase):
    def test_help_and_version_print_text_with_status_0(self):
        for args in (["-h"], ["--help"], ["help"], ["help", "read"], ["read", "--help"],
                     ["media", "-h"], ["--pretty", "chats", "-h"], ["-V"], ["--version"]):
            with self.subTest(args=args):
                run = self.run_vintorak(*args)
                self.assertEqual(run.status, 0)
                self.assertEqual(run.err, "")
                self.assertTrue(run.out.endswith("\n"))
                self.assertFalse(run.out.startswith("{"))

    def test_texts(self):
        self.assertEqual(self.run_vintorak("-V").out, "vintorak 0.1.0\n")
        self.assertEqual(self.run_vintorak("--version").out, "vintorak 0.1.0\n")
        short = self.run_vintorak("-h").out
        long = self.run_vintorak("--help").out
        self.assertTrue(short.startswith(
            "Telegram for agents: QR login, JSON CLI, and a stdio MCP server\n\n"
            "Usage: vintorak [OPTIONS] <COMMAND>\n"))
        self.assertTrue(long.startswith(
            "Telegram for agents: QR login, JSON CLI, and a stdio MCP server.\n\n"
            "Results and errors are JSON on stdout;"))
        for text in (short, long):
            self.assertTrue(text.endswith("\n  vintorak tui\n  vintorak mcp\n"))
            self.assertIn("\nExamples:\n  vintorak login --qr-file login.svg\n"
                          "  vintorak chats --query 'Зувра'\n", text)
        self.assertEqual(self.run_vintorak("help").out, long)
        self.assertEqual(self.run_vintorak("help", "read").out,
                         self.run_vintorak("read", "--help").out)

    def test_subcommands_have_no_version(self):
        run = self.run_vintorak("status", "-V")
        self.assertEqual(run.status, 2)
        self.assertErrorObject(run, "invalid_arguments")

    def test_version_to_a_closed_pipe_still_exits_0(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            run = self.run_vintorak("--version", stdout=write_end, stderr=write_end)
        finally:
            os.close(write_end)
        self.assertEqual(run.status, 0)


class Commands(VintorakTestCase):
    def test_mcp_reports_on_stderr_only(self):
        run = self.run_vintorak("mcp", "--pretty")
        self.assertEqual(run.status, 1)
        self.assertEqual(run.out, "")
        self.assertEqual(run.err.count("\n"), 1)
        document = json.loads(run.err)
        self.assertEqual(document["error"]["code"], "server_error")

    def test_pretty_error_object_on_stdout(self):
        # A session file without API credentials: status has to connect, and cannot.
        data_dir = os.path.join(self.cwd, "data")
        os.mkdir(data_dir)
        open(os.path.join(data_dir, "telegram.session"), "wb").close()
        for args in (["--pretty", "status"], ["status", "--pretty"]):
            with self.subTest(args=args):
                run = self.run_vintorak(*args, env=self.env(VINTORAK_DATA_DIR=data_dir))
                self.assertEqual(run.status, 1)
                document = self.assertErrorObject(run, "operation_failed")
                self.assertEqual(run.out, json.dumps(document, indent=2, ensure_ascii=False) + "\n")

    def test_data_directory_is_not_created_by_loading(self):
        data_dir = os.path.join(self.cwd, "data")
        self.run_vintorak("--data-dir", data_dir, "status")
        self.run_vintorak("status", env=self.env(VINTORAK_DATA_DIR=data_dir))
        self.assertFalse(os.path.exists(data_dir))
        self.assertEqual(os.listdir(self.home), [])


if __name__ == "__main__":
    unittest.main()
