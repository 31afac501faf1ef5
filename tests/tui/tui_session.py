"""Runs the terminal UI over the scripted fake service inside a private tmux server.

The pane runs a small shell script: it saves `stty -g`, runs the terminal UI, writes its
exit status, saves `stty -g` again, and then reads one line from the terminal (what a
shell would get next). The pane stays after the script ends, so the terminal's final
modes can be inspected.

Every wait of a test process waits for its event until the entry's one budget runs out
(test_budget), which ends before ctest's time limit, so that a test that fails still cleans
up. That budget only ends a hang: a time the terminal UI promises is checked from the
test's own action that starts it (wait_for_exit). A session's end kills its tmux server
and checks that every process the server ran ended with its terminal; a reaper process
does that even when the test process is killed.
"""

import json
import os
import re
import select
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

import session_reaper
from test_budget import DEADLINE, remaining

FAKE = os.environ.get("VINTORAK_TUI_FAKE", "")
TMUX = os.environ.get("TMUX_BIN", "tmux")
REAPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session_reaper.py")

# The reaper's own grace for programs to end once their terminal is gone, and some more.
_REAPER_WAIT = session_reaper.GRACE + 10.0
# How long a failure's report may wait for tmux to show the screen, once the budget is spent.
_REPORT_WAIT = 10.0
# The terminal UI ends this soon after the key, signal or end of input that ends it: far above
# what a loaded machine needs, far below a run that waits for work it should leave behind.
EXIT_LIMIT = 5.0


# Written by the terminal UI on every way out.
LEAVE_SEQUENCE = b"\x1b[?2004l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l"


def chats(count, unread_every=0):
    """Chats user:1 to user:count named "Chat 1" to "Chat count"."""
    result = []
    for i in range(1, count + 1):
        chat = {"id": f"user:{i}", "name": f"Chat {i}", "kind": "user"}
        if unread_every and i % unread_every == 0:
            chat["unread_count"] = i
        result.append(chat)
    return result


# The first line of a chat row: cursor bar, avatar tile (further right while the row
# slides in), name, unread badge.
CHAT_ROW = re.compile(r"^([▌▘▖ ]) +▟.▙  (.+?)(?:\s*▐ (\S+) ▌)?\s*$")

SIGNED_IN = {"authorized": True, "user_id": "7", "name": "Ada Lovelace", "username": "ada"}


class TuiSession:
    """Use it in a `with` statement: leaving it ends everything the session started."""

    def __init__(self, scenario, width=100, height=30, stdin_path=None, command=None):
        """Runs the fake over `scenario`, or `command` (a list of arguments) instead."""
        self.dir = tempfile.mkdtemp(prefix="vintorak-tui-")
        self.socket = os.path.join(self.dir, "tmux.sock")
        self._start_reaper()
        try:
            self._start(scenario, width, height, stdin_path, command)
        except BaseException:
            self._reap()
            raise

    def _start(self, scenario, width, height, stdin_path, command):
        self.calls_path = os.path.join(self.dir, "calls.jsonl")
        self.raw_path = os.path.join(self.dir, "raw.bin")
        with open(os.path.join(self.dir, "scenario.json"), "w", encoding="utf-8") as f:
            json.dump(scenario, f)
        with open(os.path.join(self.dir, "tmux.conf"), "w", encoding="utf-8") as f:
            f.write("set -g remain-on-exit on\nset -g default-terminal tmux-256color\n")
        redirect = f" < {shlex.quote(stdin_path)}" if stdin_path else ""
        program = shlex.join(command or [FAKE, "scenario.json", "calls.jsonl"])
        script = (
            "stty -g > before; "
            f"{program}{redirect}; "
            "echo $? > status; stty -g > after.part && mv after.part after; "
            "IFS= read -r typed; printf '%s' \"$typed\" > typed"
        )
        self.tmux("-f", os.path.join(self.dir, "tmux.conf"), "new-session", "-d",
                  "-x", str(width), "-y", str(height), "-c", self.dir, "sh", "-c", script)
        self.tmux("pipe-pane", "-o", f"cat >> {shlex.quote(self.raw_path)}")

    def _start_reaper(self):
        """The reaper (session_reaper.py) cleans up once the end of its input tells it to, or
        the test process dies; what it writes names processes it had to kill, or its own
        failure."""
        input_end, self._reaper_input = os.pipe()
        self._reaper_output, output_end = os.pipe()
        try:
            # It leaves its parent at once; its own child goes on.
            starter = subprocess.Popen([sys.executable, REAPER, TMUX, self.socket, self.dir],
                                       stdin=input_end, stdout=output_end, stderr=output_end)
            started = starter.wait() == 0
        finally:
            os.close(input_end)
            os.close(output_end)
        if not started:
            raise AssertionError(f"the reaper did not start: {self._reap()}")

    def _reap(self):
        """Has the reaper clean up; what it reported, empty when every process ended with its
        terminal."""
        os.close(self._reaper_input)
        report = b""
        deadline = time.monotonic() + _REAPER_WAIT
        while (left := deadline - time.monotonic()) > 0:
            if not select.select([self._reaper_output], [], [], left)[0]:
                report += b"(no word from the reaper)"
                break
            chunk = os.read(self._reaper_output, 4096)
            if not chunk:
                break
            report += chunk
        os.close(self._reaper_output)
        return report.decode(errors="replace").strip()

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        report = self._reap()
        # A failure of the test itself is the one to show; the reaper has killed the rest.
        if report and failure is None:
            raise AssertionError(f"the session did not end cleanly:\n{report}")

    def tmux(self, *args):
        completed = subprocess.run([TMUX, "-S", self.socket, *args], capture_output=True,
                                   text=True, timeout=remaining(f"tmux {' '.join(args)}"))
        if completed.returncode != 0:
            raise AssertionError(f"tmux {args}: {completed.stderr}")
        return completed.stdout

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def _screen_for_report(self):
        """The screen for a failure's message, read after the budget may have run out."""
        try:
            return subprocess.run([TMUX, "-S", self.socket, "capture-pane", "-p"],
                                  capture_output=True, text=True, timeout=_REPORT_WAIT).stdout
        except subprocess.TimeoutExpired:
            return "(tmux did not answer)"

    def lines(self):
        return self.screen().split("\n")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def text(self, text):
        self.tmux("send-keys", "-l", text)

    def raw(self, data):
        """Bytes written to the program's input as they are."""
        self.tmux("send-keys", "-H", *[f"{b:02x}" for b in data])

    def click(self, x, y):
        """A left click on the cell at column x, row y (from 0), as SGR mouse reports."""
        self.raw(f"\x1b[<0;{x + 1};{y + 1}M\x1b[<0;{x + 1};{y + 1}m".encode())

    def wheel(self, x, y, up):
        self.raw(f"\x1b[<{64 if up else 65};{x + 1};{y + 1}M".encode())

    def paste(self, text):
        """Pastes text the way a terminal does for a program that asked for bracketed paste."""
        self.tmux("set-buffer", "-b", "test", text)
        self.tmux("paste-buffer", "-p", "-r", "-d", "-b", "test")

    def find(self, text):
        """(column, row) of the first place text shows on the screen."""
        for y, line in enumerate(self.lines()):
            x = line.find(text)
            if x >= 0:
                return x, y
        raise AssertionError(f"{text!r} is not on the screen:\n{self.screen()}")

    def chat_rows(self, width=32):
        """The chat list's rows as (name, badge, selected), top to bottom, read from the
        first `width` columns (the list pane's width in the wide layout)."""
        rows = []
        for line in self.lines():
            match = CHAT_ROW.match(line[:width])
            if match:
                rows.append((match.group(2).strip(), match.group(3), match.group(1) == "▌"))
        return rows

    def wait_until(self, condition, what, after_exit=False):
        """Waits for `condition` until the entry's budget runs out. Unless the wait is for
        something `after_exit`, it fails at once when the run has ended without it: nothing
        on the screen changes then (a program that could not start shows why there)."""
        while time.monotonic() < DEADLINE:
            ended = not after_exit and self.ended()
            try:
                if condition():
                    return
            except subprocess.TimeoutExpired:
                # A tmux call cut short by the budget: the report below names what was awaited.
                break
            if ended:
                raise AssertionError(f"the run ended while waiting for {what}; "
                                     f"{self._report()}")
            time.sleep(0.02)
        raise AssertionError(f"the budget ran out waiting for {what}; {self._report()}")

    def _report(self):
        return (f"screen:\n{self._screen_for_report()}\n"
                f"calls: {self.calls()}\nexit status: {self.read_file('status')}")

    def ended(self):
        """Whether the run has ended: the script writes the status the moment it does."""
        return os.path.exists(os.path.join(self.dir, "status"))

    def wait_for_text(self, text):
        self.wait_until(lambda: text in self.screen(), repr(text))

    def calls(self):
        """The calls logged so far; a line the fake may be writing yet is left for later."""
        if not os.path.exists(self.calls_path):
            return []
        with open(self.calls_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.endswith("\n") and line.strip()]

    def wait_for_call(self, predicate, what):
        self.wait_until(lambda: any(predicate(c) for c in self.calls()), what)

    def pid(self):
        self.wait_for_call(lambda c: c["event"] == "started", "the start")
        return next(c["pid"] for c in self.calls() if c["event"] == "started")

    def read_file(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as f:
            return f.read()

    def wait_for_exit(self, since):
        """The exit status, once the script has saved the settings after the run. The run
        must have ended within EXIT_LIMIT seconds of `since`, the time.monotonic() the test
        read just before the action that ends it."""
        self.wait_until(self.ended, "the exit", after_exit=True)
        took = time.monotonic() - since
        if took > EXIT_LIMIT:
            raise AssertionError(f"the run ended {took:.1f} s after the action that ends it, "
                                 f"more than {EXIT_LIMIT:.0f} s")
        self.wait_until(lambda: self.read_file("after") is not None, "the settings after the exit",
                        after_exit=True)
        return int(self.read_file("status"))

    def exit_after_keys(self, *keys):
        """Presses `keys`, which end the run, and returns the exit status (wait_for_exit)."""
        since = time.monotonic()
        self.keys(*keys)
        return self.wait_for_exit(since)

    def pane_modes(self):
        fields = "alternate_on cursor_flag mouse_any_flag mouse_button_flag " \
                 "mouse_standard_flag mouse_sgr_flag"
        values = self.tmux("display-message", "-p", " ".join(f"#{{{f}}}" for f in fields.split()))
        return dict(zip(fields.split(), values.split()))

    def raw_output(self):
        with open(self.raw_path, "rb") as f:
            return f.read()


class TuiTestCase(unittest.TestCase):
    def setUp(self):
        self.assertTrue(FAKE, "VINTORAK_TUI_FAKE must name the fake terminal UI")

    def assertRestored(self, session, modes=None):
        """The terminal is back as it was: main screen, cursor shown, mouse and paste off,
        and the same stty settings as before the run. `modes` are the pane's modes when
        they had to be read before the pane's script ended (a dead pane hides its cursor)."""
        self.assertEqual(modes or session.pane_modes(), {
            "alternate_on": "0", "cursor_flag": "1", "mouse_any_flag": "0",
            "mouse_button_flag": "0", "mouse_standard_flag": "0", "mouse_sgr_flag": "0"})
        raw = session.raw_output()
        leave = raw.rfind(LEAVE_SEQUENCE)
        self.assertGreaterEqual(leave, 0, raw[-200:])
        # Nothing but echoed typing after it.
        self.assertNotIn(b"\x1b", raw[leave + len(LEAVE_SEQUENCE):])
        self.assertEqual(session.read_file("before"), session.read_file("after"))
