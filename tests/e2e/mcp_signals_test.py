"""`vintorak mcp` ended by a signal while `telegram_download_media` runs: the download's partial
file goes, stdout keeps whole lines only, and the process ends as the signal would (Ctrl-C with
status 0), unless it was started to ignore that signal."""

import json
import os
import select
import signal
import subprocess
import time
import unittest

import media_test as media
from fake_dc import load_account
from test_budget import remaining
from vintorak_run import API_ENV, BINARY, FakeDcTestCase

TOKEN = media.bob_asset(media.DOCUMENT)
PARTIAL = media.cache_name(TOKEN, "pdf") + ".part"


class McpServer:
    """`vintorak mcp` on pipes, started with the signals `ignored` set to be ignored."""

    def __init__(self, test, ignored):
        self.process = subprocess.Popen(
            [BINARY, "--data-dir", test.data_dir, "mcp"], cwd=test.cwd, env=test.env(**API_ENV),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=lambda: [signal.signal(s, signal.SIG_IGN) for s in ignored])
        test.addCleanup(self.process.kill)
        self.out = b""

    def send(self, message):
        self.process.stdin.write(json.dumps(message).encode() + b"\n")
        self.process.stdin.flush()

    def wait_for_lines(self, count):
        """Reads stdout until it holds `count` whole lines."""
        while self.out.count(b"\n") < count:
            ready, _, _ = select.select([self.process.stdout], [], [], remaining("an answer"))
            chunk = os.read(self.process.stdout.fileno(), 65536) if ready else b""
            if not chunk:
                raise AssertionError(f"stdout ended after {self.out!r}")
            self.out += chunk

    def finish(self):
        """The exit status, with what stdout and stderr still held (a few lines: the pipes
        hold them while the process ends)."""
        self.process.wait(timeout=remaining("the server's end"))
        self.out += self.process.stdout.read()
        return self.process.returncode, self.process.stderr.read().decode("utf-8", "replace")


class McpEndingSignals(FakeDcTestCase):
    def setUp(self):
        super().setUp()
        self.dc, self.data_dir = self.start_fake_dc(load_account("ada", **media.ACCOUNT),
                                                    seed=("--keys", "all"))
        self.cache = os.path.join(self.data_dir, "media")

    def cache_entries(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []

    def second_chunk_asked(self, since):
        offsets = [entry["params"]["offset"] for entry in self.dc.requests()[since:]
                   if entry["method"] == "upload.getFile"]
        return media.CHUNK in offsets

    def downloading_server(self, ignored):
        """A server whose download has its first chunk written and waits for the second, which
        the data center never answers."""
        self.dc.command({"inject": {"method": "upload.getFile", "match": {"offset": media.CHUNK},
                                    "no_answer": True}})
        since = len(self.dc.requests())
        server = McpServer(self, ignored)
        server.send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {
            "protocolVersion": "2025-11-25", "capabilities": {},
            "clientInfo": {"name": "signals", "version": "1"}}})
        server.send({"jsonrpc": "2.0", "method": "notifications/initialized"})
        server.wait_for_lines(1)
        server.send({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {
            "name": "telegram_download_media", "arguments": {"asset_id": TOKEN}}})
        while not (self.second_chunk_asked(since) and PARTIAL in self.cache_entries()):
            remaining("the download's second chunk")
            time.sleep(0.05)
        return server

    def test_a_signal_during_a_download_removes_its_partial_file(self):
        # Each case: the signals the server was started to ignore (sent first, after which it
        # still answers a ping), whether its input ends next, the signal that ends it, and its
        # exit status (minus a signal's number: ended by that signal).
        cases = [
            ("SIGTERM", (), False, signal.SIGTERM, -signal.SIGTERM),
            ("SIGHUP", (), False, signal.SIGHUP, -signal.SIGHUP),
            ("SIGQUIT", (), False, signal.SIGQUIT, -signal.SIGQUIT),
            # A host's shutdown: input closed, then SIGTERM while the call is still awaited.
            ("input closed, then SIGTERM", (), True, signal.SIGTERM, -signal.SIGTERM),
            ("Ctrl-C", (), False, signal.SIGINT, 0),
            # As under nohup, or for a script's background job.
            ("SIGHUP ignored", (signal.SIGHUP,), False, signal.SIGTERM, -signal.SIGTERM),
            ("SIGINT ignored", (signal.SIGINT,), False, signal.SIGTERM, -signal.SIGTERM),
        ]
        for name, ignored, input_closed, ending, status in cases:
            with self.subTest(name):
                # What a failed case left must not pass for this case's partial file.
                for entry in self.cache_entries():
                    os.remove(os.path.join(self.cache, entry))
                server = self.downloading_server(ignored)
                answered = [0]
                for number in ignored:
                    server.process.send_signal(number)
                if ignored:
                    server.send({"jsonrpc": "2.0", "id": 2, "method": "ping"})
                    server.wait_for_lines(2)
                    answered.append(2)
                if input_closed:
                    server.process.stdin.close()
                    # Well inside the 5 s the server waits for the call after its input ends.
                    time.sleep(1)
                server.process.send_signal(ending)
                self.assertEqual(server.finish(), (status, ""))
                # Whole lines only: the download's answer was never ready.
                self.assertTrue(server.out.endswith(b"\n"), server.out)
                self.assertEqual([json.loads(line)["id"] for line in server.out.splitlines()],
                                 answered)
                self.assertEqual(self.cache_entries(), [])


if __name__ == "__main__":
    unittest.main()
