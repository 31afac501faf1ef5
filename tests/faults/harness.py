"""Runs each command and MCP tool against a fake data center scripted with one fault, and checks
what every run must leave behind whatever the fault: an answer in time, the documented JSON
error when there is no result, no partial download, no held lock, a sound session database, and
a session that the next command can use."""

import base64
import concurrent.futures
import fcntl
import hashlib
import json
import os
import pty
import select
import sqlite3
import subprocess
import time

from fake_dc import FakeDc, load_account
from test_budget import DEADLINE, remaining
from vintorak_run import API_ENV, BINARY

CHUNK = 524288
# Bob's chat: text messages around a document of three chunks, kept on the home DC.
DOCUMENT_MESSAGE = 3
DOCUMENT_SIZE = 2 * CHUNK + 1000
ACCOUNT = {
    # DC 4 holds a signed-in key too: an account moved there by Telegram stays usable.
    "dcs": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4, "authorized": True}, {"id": 5}],
    "users": [{"id": 2000, "access_hash": "8002", "first_name": "Bob", "username": "bob"}],
    "dialogs": [{"peer": "user:2000", "read_inbox_max_id": 0}],
    "messages": {"user:2000": [
        {"id": 1, "date": 1700000100, "text": "hello"},
        {"id": 2, "date": 1700000200, "out": True, "text": "hi"},
        {"id": DOCUMENT_MESSAGE, "date": 1700000300, "media": {"document": {
            "id": "6000", "access_hash": "61", "file_reference": {"hex": "0102"}, "dc": 2,
            "mime_type": "application/pdf", "file_name": "report.pdf",
            "size": DOCUMENT_SIZE}}},
        {"id": 4, "date": 1700000400, "text": "bye"},
    ]},
}


def asset_token(chat, message, media):
    """The asset token of one message's photo or document, as `read` writes it."""
    payload = json.dumps({"v": 1, "chat": chat, "message": message, "media": media},
                         separators=(",", ":"))
    return "asset." + base64.urlsafe_b64encode(payload.encode()).decode().rstrip("=")


ASSET = asset_token("user:2000", DOCUMENT_MESSAGE, 6000)


class Command:
    """One way in: a command line, or a tool called through `vintorak mcp`. `target` is the
    Telegram request the fault is put on, `match` narrows it (the middle chunk of a download),
    `skip` lets that many of its calls pass first, `request_timeout` the seconds the program
    gives that request and `timed_out` its error then; `timed_from` names the request whose
    first call comes right after that time limit starts, when the limit is not the target's own
    (a login's QR phase). `signing_in` is the account's changes for a command that starts signed
    out and signs in (login); with `password` it runs at a terminal where that is typed at each
    prompt."""

    def __init__(self, name, args=None, tool=None, arguments=None, target="", match=None,
                 skip=0, request_timeout=45, timed_out="", timed_from=None, signing_in=None,
                 password=None):
        self.name = name
        self.args = args
        self.tool = tool
        self.arguments = arguments or {}
        self.target = target
        self.match = match
        self.skip = skip
        self.request_timeout = request_timeout
        self.timed_out = timed_out
        self.timed_from = timed_from
        self.signing_in = signing_in
        self.password = password

    @property
    def hang_guard(self):
        """The seconds after which a run counts as hung and is ended: a generous multiple of the
        request's timeout, as a loaded machine takes long to connect and to get to the request.
        Only a guard: whether the program keeps its timeout is checked from the request log.
        A wait is cut shorter where the entry's budget ends first (within_budget)."""
        return 3 * self.request_timeout

    def rule(self, **action):
        rule = {"method": self.target, **action}
        if self.match:
            rule["match"] = self.match
        if self.skip:
            rule["skip"] = self.skip
        return rule

    def targeted(self, requests):
        """The logged requests (rpc entries) that the rule of this command is put on, oldest
        first, as the fake data center picks them."""
        return [r for r in requests
                if r["method"] == self.target and matches(r["params"], self.match or {})]


def matches(value, pattern):
    """Whether every member of `pattern` equals the same member of `value`, the way the fake
    data center matches the logged parameters of a request against a rule's `match`."""
    if isinstance(pattern, dict):
        return isinstance(value, dict) and all(
            key in value and matches(value[key], part) for key, part in pattern.items())
    if isinstance(pattern, list):
        return (isinstance(value, list) and len(value) == len(pattern)
                and all(matches(v, p) for v, p in zip(value, pattern)))
    return value == pattern


MIDDLE_CHUNK = {"offset": CHUNK}
# Signed out everywhere, with a key for every data center, so that a login moved to another
# data center needs no key exchange there.
SIGNED_OUT = {"logged_in": False, "dcs": [{"id": dc} for dc in range(1, 6)]}
# Seconds within which a program ends once its work is done (its input ended, or a plain status
# run): only a guard against a hang, generous for a loaded machine.
ENDS_WITHIN = 60
# Seconds by which a program may be late, on a busy machine, for what it promises to do at a
# given time: to end once the timer that ends it has run out, to end at once when its input ends
# with nothing in flight. Well short of a second run of any of its timers, and of the MCP
# server's drain grace, which a slip would add.
LATE = 3
# The MCP server waits at most this long after the end of its input for the answers of calls
# still in flight.
DRAIN_GRACE = 5
# The whole QR phase is given less than its default, so that an answer that never comes ends it
# sooner.
QR_TIMEOUT = 30
QR_FILE = "login.svg"
LOGIN_ARGS = ["login", "--timeout", str(QR_TIMEOUT), "--qr-file", QR_FILE]
QR_TIMED_OUT = "QR login timed out; run `vintorak login` to try again"
PASSWORD = "hunter2"
PASSWORD_PROMPT = b"Telegram two-step verification password: "
PROFILE = "Telegram profile request timed out"
DIALOGS = "Telegram dialog request timed out"
HISTORY = "Telegram message request timed out"
DOWNLOAD = "Telegram media download timed out"
COMMANDS = [
    # The one-shot status asks for the profile under 30 s, the MCP server's under 45 s.
    Command("status", args=["status"], target="users.getUsers", request_timeout=30,
            timed_out=PROFILE),
    Command("chats", args=["chats"], target="messages.getDialogs", timed_out=DIALOGS),
    Command("read", args=["read", "user:2000", "-n", "3"], target="messages.getHistory",
            timed_out=HISTORY),
    Command("media", args=["media", ASSET], target="upload.getFile", match=MIDDLE_CHUNK,
            timed_out=DOWNLOAD),
    Command("telegram_status", tool="telegram_status", target="users.getUsers",
            timed_out=PROFILE),
    Command("telegram_list_chats", tool="telegram_list_chats", target="messages.getDialogs",
            timed_out=DIALOGS),
    Command("telegram_read_chat", tool="telegram_read_chat",
            arguments={"chat": "user:2000", "count": 3}, target="messages.getHistory",
            timed_out=HISTORY),
    Command("telegram_download_media", tool="telegram_download_media",
            arguments={"asset_id": ASSET}, target="upload.getFile", match=MIDDLE_CHUNK,
            timed_out=DOWNLOAD),
    # The export after the phone's scan, whose answer signs the key in.
    Command("login", args=LOGIN_ARGS, target="auth.exportLoginToken", skip=1,
            request_timeout=QR_TIMEOUT, timed_out=QR_TIMED_OUT,
            timed_from="auth.exportLoginToken", signing_in=SIGNED_OUT),
    # The account lives on DC 4: the import there signs in.
    Command("login moved", args=LOGIN_ARGS, target="auth.importLoginToken",
            request_timeout=QR_TIMEOUT, timed_out=QR_TIMED_OUT,
            timed_from="auth.exportLoginToken",
            signing_in={**SIGNED_OUT, "login": {"migrate_to": 4}}),
    # A two-step password typed at the terminal: the request for its settings, and the check
    # whose answer signs in.
    Command("login, password settings", args=LOGIN_ARGS, target="account.getPassword",
            request_timeout=30, timed_out="Telegram two-step verification request timed out",
            signing_in={**SIGNED_OUT, "password": PASSWORD}, password=PASSWORD),
    Command("login, password check", args=LOGIN_ARGS, target="auth.checkPassword",
            request_timeout=30, timed_out="Telegram password verification timed out",
            signing_in={**SIGNED_OUT, "password": PASSWORD}, password=PASSWORD),
]


class Outcome:
    """What one run gave: `result` (the command's JSON, or the tool's structured content) or
    `error` (the error object's `error`), with the time it took, when it ended (seconds since
    the epoch, as the fake data center's log counts them: the program's exit, or the tool's
    answer) and any broken expectation. Scenario.run adds `log`: the fake data center's entries
    of each kind as the run left them."""

    def __init__(self, seconds, result=None, error=None, problems=(), stderr="", ended=None):
        self.seconds = seconds
        self.ended = time.time() if ended is None else ended
        self.result = result
        self.error = error
        self.problems = list(problems)
        self.stderr = stderr
        self.log = {}


def within_budget(seconds, what):
    """`seconds`, the hang guard of a wait for `what`, cut to what is left of the entry's budget:
    a wait never outlasts the entry. Fails the test, naming `what`, once the budget is spent."""
    return min(seconds, remaining(what))


def left_of_budget():
    """Seconds left of the entry's budget, none once it is spent: for the waits that end what a
    test started, which must happen however the test went."""
    return max(DEADLINE - time.monotonic(), 0)


def program_env(home, **extra):
    env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL")}
    env.update(HOME=home, **API_ENV, **extra)
    return env


def error_of(document, problems):
    """The `error` member of a documented error object, or None with the problem noted."""
    if sorted(document) != ["error", "schema_version"] or document["schema_version"] != 1:
        problems.append(f"not the documented error object: {document}")
        return None
    error = document["error"]
    if error.get("code") != "operation_failed" or not isinstance(error.get("message"), str):
        problems.append(f"not an operation failure: {document}")
    return error


def run_at_terminal(args, home, password, timeout):
    """Runs `args` with a pseudo-terminal as its controlling terminal and standard input, as a
    person does, typing `password` at each prompt; the exit status, stdout and stderr."""
    terminal, terminal_side = pty.openpty()
    # setsid makes the terminal on stdin the program's own (no preexec_fn: the cases run on
    # threads); --wait passes on the program's exit status.
    process = subprocess.Popen(["setsid", "--ctty", "--wait", *args], cwd=home,
                               env=program_env(home), stdin=terminal_side,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(terminal_side)
    out, err = process.stdout.fileno(), process.stderr.fileno()
    read = {out: b"", err: b"", terminal: b""}
    open_fds = set(read)
    deadline = time.monotonic() + timeout
    typed = 0
    try:
        while out in open_fds or err in open_fds:
            ready, _, _ = select.select(list(open_fds), [], [], deadline - time.monotonic())
            if not ready:
                raise subprocess.TimeoutExpired(args, timeout)
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:  # the terminal whose other side closed
                    chunk = b""
                if not chunk:
                    open_fds.discard(fd)
                read[fd] += chunk
            if read[terminal].count(PASSWORD_PROMPT) > typed:
                typed += 1
                os.write(terminal, password.encode() + b"\n")
        status = process.wait(timeout=max(deadline - time.monotonic(), 1))
        return status, read[out], read[err]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()
        process.stderr.close()
        os.close(terminal)


def run_command_line(command, data_dir, home, timeout):
    """The command's outcome; a run still going after `timeout` seconds is killed and is a
    problem."""
    started = time.monotonic()
    args = [BINARY, "--data-dir", data_dir, *command.args]
    try:
        if command.password:
            returncode, stdout, stderr = run_at_terminal(args, home, command.password, timeout)
        else:
            completed = subprocess.run(args, cwd=home, env=program_env(home),
                                       stdin=subprocess.DEVNULL, capture_output=True,
                                       timeout=timeout)
            returncode, stdout, stderr = completed.returncode, completed.stdout, completed.stderr
    except subprocess.TimeoutExpired:
        return Outcome(time.monotonic() - started,
                       problems=[f"still running after {timeout:.0f} s, killed"])
    seconds = time.monotonic() - started
    problems = []
    out = stdout.decode()
    stderr = stderr.decode("utf-8", "replace")
    if not out.endswith("\n") or out.count("\n") != 1:
        problems.append(f"stdout is not one JSON line: {out!r} {stderr!r}")
        return Outcome(seconds, problems=problems, stderr=stderr)
    document = json.loads(out)
    if returncode == 0:
        return Outcome(seconds, result=document, stderr=stderr)
    if returncode != 1:
        problems.append(f"exit status {returncode}")
    return Outcome(seconds, error=error_of(document, problems), problems=problems, stderr=stderr)


class McpServer:
    """`vintorak mcp` on pipes, spoken to line by line."""

    def __init__(self, data_dir, home):
        self.process = subprocess.Popen([BINARY, "--data-dir", data_dir, "mcp"], cwd=home,
                                        env=program_env(home), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.buffer = b""

    def send(self, message):
        self.process.stdin.write(json.dumps(message).encode() + b"\n")
        self.process.stdin.flush()

    def answer(self, request_id, deadline):
        """The response to `request_id`, or None when none came before `deadline`."""
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                message = json.loads(line)
                if message.get("id") == request_id:
                    return message
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk

    def finish(self, timeout):
        """Ends the input and returns the exit status, or None when the server did not end,
        and the seconds from the end of the input to the server's. What the server wrote on
        stderr is `stderr` afterwards."""
        self.process.stdin.close()
        input_ended = time.monotonic()
        try:
            status = self.process.wait(timeout=timeout)
            return status, time.monotonic() - input_ended
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None, time.monotonic() - input_ended
        finally:
            self.stderr = self.process.stderr.read().decode("utf-8", "replace")
            self.process.stdout.close()
            self.process.stderr.close()


def run_tool(command, data_dir, home, timeout):
    server = McpServer(data_dir, home)
    started = time.monotonic()
    problems = []
    try:
        server.send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {
            "protocolVersion": "2025-11-25", "capabilities": {},
            "clientInfo": {"name": "faults", "version": "1"}}})
        server.send({"jsonrpc": "2.0", "method": "notifications/initialized"})
        server.send({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                     "params": {"name": command.tool, "arguments": command.arguments}})
        answer = server.answer(1, started + timeout)
        seconds = time.monotonic() - started
        answered = time.time()
    finally:
        # Also when the exchange broke off: the server is never left running.
        status, ending = server.finish(timeout=min(ENDS_WITHIN, left_of_budget()))
    if status != 0:
        problems.append(f"the server ended with {status} after its input")
    # With the call answered nothing is in flight, and the server ends at once.
    if answer is None:
        drain, state = DRAIN_GRACE, f"a call in flight, which it waits {DRAIN_GRACE} s for at most"
    else:
        drain, state = 0, "no call in flight, which ends it at once"
    if status is not None and ending > drain + LATE:
        problems.append(f"the server ended {ending:.1f} s after its input, with {state}")
    if answer is None:
        problems.append("no answer to the tool call")
        return Outcome(seconds, problems=problems, stderr=server.stderr, ended=answered)
    result = answer.get("result")
    if result is None:
        problems.append(f"not a tool result: {answer}")
        return Outcome(seconds, problems=problems, stderr=server.stderr, ended=answered)
    if not result["isError"]:
        return Outcome(seconds, result=result["structuredContent"], problems=problems,
                       stderr=server.stderr, ended=answered)
    document = json.loads(result["content"][0]["text"])
    return Outcome(seconds, error=error_of(document, problems), problems=problems,
                   stderr=server.stderr, ended=answered)


def run(command, data_dir, home, timeout):
    if command.tool:
        return run_tool(command, data_dir, home, timeout)
    return run_command_line(command, data_dir, home, timeout)


def leftovers(data_dir, *whole_files):
    """What a run must never leave: partial files, cached files that are not one of the whole
    files (SHA-256 digests), a held lock, a damaged session database."""
    problems = []
    for folder, _, files in os.walk(data_dir):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".part"):
                problems.append(f"partial file left: {path}")
            elif os.path.basename(folder) == "media":
                with open(path, "rb") as f:
                    if hashlib.sha256(f.read()).hexdigest() not in whole_files:
                        problems.append(f"cached file is not the whole file: {path}")
    lock_path = os.path.join(data_dir, "session.lock")
    if os.path.exists(lock_path):
        with open(lock_path, "rb") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                problems.append("the session lock is still held")
    # Read-write, as the program opens it: after a crash the first opener rolls back what the
    # crashed process left half done.
    database = sqlite3.connect(f"file:{os.path.join(data_dir, 'telegram.session')}?mode=rw",
                               uri=True)
    try:
        check = database.execute("PRAGMA integrity_check").fetchall()
    finally:
        database.close()
    if check != [("ok",)]:
        problems.append(f"integrity_check: {check}")
    return problems


class Scenario:
    """One fake data center in `directory` with `changes` to the account and `rules` injected,
    and a data directory seeded for it."""

    def __init__(self, directory, changes=None, rules=(), signed_out=False):
        os.makedirs(directory)
        self.home = os.path.join(directory, "home")
        os.mkdir(self.home)
        account = load_account("ada", **ACCOUNT)
        account.update(changes or {})
        account["inject"] = list(rules)
        self.dc = FakeDc(directory, account)
        self.data_dir = os.path.join(directory, "data")
        seed = ("--no-self", "--no-update-state") if signed_out else ()
        try:
            self.dc.seed(self.data_dir, "--keys", "all", *seed)
        except BaseException:
            self.dc.stop()
            raise
        self.document_sha256 = next(f["sha256"] for f in self.dc.ready["files"]
                                    if f["location"] == "document:6000")

    def secrets(self):
        """What must never reach stderr: the API hash, the two-step password, the auth keys, and
        the login tokens the program redeemed (hex and the base64url of a login link)."""
        found = [API_ENV["TELEGRAM_API_HASH"], PASSWORD]
        found += [dc["auth_key"] for dc in self.dc.ready["dcs"]]
        for entry in self.dc.requests():
            if entry["method"] == "auth.importLoginToken":
                token = bytes.fromhex(entry["params"]["token"]["hex"])
                found += [token.hex(), base64.urlsafe_b64encode(token).decode().rstrip("=")]
        return found

    def run(self, command, timeout):
        outcome = run(command, self.data_dir, self.home, timeout)
        outcome.log = {kind: self.dc.requests(kind) for kind in ("rpc", "service", "login")}
        outcome.problems += leftovers(self.data_dir, self.document_sha256)
        # The working directory is the user's: a run leaves nothing there, not even the QR
        # code's SVG file of a login that failed.
        outcome.problems += [f"left in the working directory: {name}"
                             for name in os.listdir(self.home)]
        outcome.problems += [f"a secret on stderr: {secret[:8]}..." for secret in self.secrets()
                             if secret.lower() in outcome.stderr.lower()]
        return outcome

    def usable_afterwards(self, authorized=True):
        """Problems of a plain `status` run after the fault (every rule was spent): it answers,
        signed in unless `authorized` is false."""
        after = run(COMMANDS[0], self.data_dir, self.home,
                    timeout=within_budget(ENDS_WITHIN, "the status run afterwards"))
        problems = [f"afterwards: {p}" for p in after.problems]
        if after.result is None or after.result.get("authorized") is not authorized:
            problems.append(f"afterwards status gave {after.result} {after.error}")
        return problems

    def stop(self):
        self.dc.stop()


def run_all(cases, workers):
    """Runs `cases` (callables) on `workers` threads; their results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(lambda case: case(), cases))
