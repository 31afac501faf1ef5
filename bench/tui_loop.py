"""The terminal UI's run loop over the scripted fake service, on a pseudo-terminal of
100 x 40 with 500 chats:

- idle: processor time and wake-ups (context switches) of every thread of the process
  over 10 s once nothing moves;
- keystrokes: for 'j' pressed 60 times, 300 ms apart, the time from writing the byte to
  reading the frame it brings, the main thread's processor time for
  that one pass, and its processor time per keystroke including the frames of the
  selection animation that follow;
- a scroll in a long chat: after one 'k', how long frames keep coming (the scrollbar
  fades out 1.3 s after the scroll) and how many, then idle as above.

Usage: tui_loop.py FAKE_BINARY
"""

import json
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

IDLE_SECONDS = 10
KEYSTROKES = 60


def thread_times(pid):
    """Per thread: (name, run time in ns, context switches)."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{base}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/schedstat") as f:
                run_ns = int(f.read().split()[0])
            switches = 0
            with open(f"{base}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except FileNotFoundError:
            continue
        result[int(tid)] = (name, run_ns, switches)
    return result


def main_thread_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0])


class Terminal:
    def __init__(self, fd):
        self.fd = fd
        self.output = b""

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return False
        self.output += chunk
        return bool(chunk)

    def wait_for_output(self, timeout=10.0):
        if not self.read(timeout):
            raise SystemExit("timed out waiting for a frame")

    def wait_quiet(self, quiet_for):
        while self.read(quiet_for):
            pass


def measure_idle(pid, terminal, what):
    before = thread_times(pid)
    start = time.monotonic()
    stray = b""
    while time.monotonic() - start < IDLE_SECONDS:
        if terminal.read(IDLE_SECONDS - (time.monotonic() - start)):
            stray = terminal.output[-200:]
    after = thread_times(pid)
    print(f"Idle on {what} for {IDLE_SECONDS} s (load average {os.getloadavg()[0]:.2f}):")
    total_ns = total_switches = 0
    for tid, (name, run_ns, switches) in sorted(after.items()):
        old = before.get(tid, (name, 0, 0))
        cpu = run_ns - old[1]
        woken = switches - old[2]
        total_ns += cpu
        total_switches += woken
        print(f"  {name:<18} cpu {cpu / 1e6:8.3f} ms   wake-ups {woken}")
    print(f"  {'whole process':<18} cpu {total_ns / 1e6:8.3f} ms   wake-ups {total_switches}")
    print(f"  output while idle: {len(stray)} bytes")


def main():
    fake = sys.argv[1]
    work = tempfile.mkdtemp(prefix="vintorak-tui-bench-")
    scenario = os.path.join(work, "scenario.json")
    chats = [{"id": f"user:{i}", "name": f"Chat {i}", "kind": "user",
              "unread_count": i % 7} for i in range(1, 501)]
    history = [{"id": i, "text": f"message {i}"} for i in range(1, 201)]
    with open(scenario, "w") as f:
        json.dump({"status": {"authorized": True, "user_id": "7", "name": "Ada"},
                   "chats": chats, "messages": {"user:1": history}}, f)

    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["COLORTERM"] = "truecolor"
        os.execv(fake, [fake, scenario, os.path.join(work, "calls.jsonl")])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    terminal = Terminal(fd)
    calls = os.path.join(work, "calls.jsonl")
    try:
        deadline = time.monotonic() + 20
        while not os.path.exists(calls) or \
                b'"done","n":0,"op":"list_chats"' not in open(calls, "rb").read():
            if time.monotonic() > deadline:
                raise SystemExit("the chat list did not load")
            terminal.read(0.05)
        terminal.wait_quiet(1.5)

        measure_idle(pid, terminal, "the chat list")

        latencies, passes, totals = [], [], []
        for _ in range(KEYSTROKES):
            cpu_before = main_thread_ns(pid)
            sent = time.monotonic()
            os.write(fd, b"j")
            terminal.wait_for_output()
            latencies.append(time.monotonic() - sent)
            passes.append(main_thread_ns(pid) - cpu_before)
            time.sleep(0.3)
            terminal.wait_quiet(0.05)
            totals.append(main_thread_ns(pid) - cpu_before)
        latencies.sort()
        print(f"Keystrokes ('j' x {KEYSTROKES} in a 500-chat list, 300 ms apart):")
        print(f"  key to frame     median {statistics.median(latencies) * 1e3:6.3f} ms   "
              f"p95 {latencies[int(len(latencies) * 0.95)] * 1e3:6.3f} ms")
        print(f"  loop pass cpu    median {statistics.median(passes) / 1e6:6.3f} ms")
        print(f"  cpu with the selection animation's frames: median "
              f"{statistics.median(totals) / 1e6:6.3f} ms per keystroke")

        # The first chat, a long one: open it, let it settle, then one step up.
        os.write(fd, b"g")
        terminal.wait_quiet(0.5)
        os.write(fd, b"\r")
        terminal.wait_quiet(1.5)
        sent = time.monotonic()
        frames = 0
        last = sent
        os.write(fd, b"k")
        while terminal.read(1.0):
            frames += 1
            last = time.monotonic()
        print("One scroll step in a 200-message chat:")
        print(f"  output for {(last - sent) * 1e3:6.0f} ms after the key, in {frames} reads")
        measure_idle(pid, terminal, "the chat after the scroll")
    finally:
        os.write(fd, b"q")
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        os.close(fd)


if __name__ == "__main__":
    main()
