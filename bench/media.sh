#!/usr/bin/env bash
# `vintorak media` downloading a 16 MiB and a 256 MiB document from the fake data center on
# loopback, each run from process start to the renamed, synced cache file: wall throughput,
# the client's CPU seconds per GiB next to the crypto floor measured in the same run (AES-256-IGE
# decryption plus SHA-256 of every received byte, from net_bench), and the peak resident memory,
# which must not grow with the file. Run inside the offline namespace (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build}"
if [ ! -x "$build/src/vintorak" ] || [ ! -x "$build/bench/net_bench" ]; then
  echo "media.sh: $build/src/vintorak or $build/bench/net_bench is missing; build first" >&2
  exit 1
fi
if [ "${OFFLINE_NETNS:-}" != 1 ]; then
  echo "media.sh: run inside the offline namespace (bench/run)" >&2
  exit 1
fi

BUILD_DIR="$build" /usr/bin/python3 - "${MEDIA_BENCH_RUNS:-3}" <<'PY'
import base64, json, os, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, "tests/support")
from fake_dc import FakeDc, load_account
from vintorak_run import API_ENV

build = os.environ["BUILD_DIR"]
runs = int(sys.argv[1])
MiB = 1 << 20
SIZES = {7016: 16 * MiB, 7256: 256 * MiB}


def token(message, media):
    payload = json.dumps({"v": 1, "chat": "user:2000", "message": message, "media": media},
                         separators=(",", ":"))
    return "asset." + base64.urlsafe_b64encode(payload.encode()).decode().rstrip("=")


def crypto_floor():
    out = subprocess.run([f"{build}/bench/net_bench", "--benchmark_filter=CryptoFloor",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["benchmarks"][0]["cpu_s_per_GiB"]


def download(data_dir, asset):
    """One run: wall seconds, CPU seconds and peak RSS (MB) of the process."""
    started = time.monotonic()
    process = subprocess.Popen([f"{build}/src/vintorak", "--data-dir", data_dir, "media", asset,
                                "--max-bytes", "2147483648"],
                               env={**os.environ, **API_ENV}, stdout=subprocess.PIPE)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    result = json.loads(out)
    if status != 0 or result.get("cached") is not False:
        raise SystemExit(f"download failed: {out!r}")
    os.unlink(result["path"])
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024 / 1e6


with tempfile.TemporaryDirectory(prefix="vintorak-media-bench-") as work:
    account = load_account("ada", users=[{"id": 2000, "access_hash": "8002", "first_name": "Bob"}],
                           dialogs=[{"peer": "user:2000"}], gzip_threshold=None,
                           messages={"user:2000": [
                               {"id": i + 1, "date": 1700000000 + i, "media": {"document": {
                                   "id": str(media), "access_hash": "1", "dc": 2, "size": size}}}
                               for i, (media, size) in enumerate(SIZES.items())]})
    dc = FakeDc(work, account)
    try:
        data_dir = os.path.join(work, "data")
        dc.seed(data_dir)
        print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
        floor = crypto_floor()
        print(f"crypto floor (AES-256-IGE + SHA-256): {floor:.3f} CPU s/GiB")
        for message, (media, size) in enumerate(SIZES.items(), start=1):
            samples = [download(data_dir, token(message, media)) for _ in range(runs)]
            wall = statistics.median(s[0] for s in samples)
            cpu = statistics.median(s[1] for s in samples)
            rss = max(s[2] for s in samples)
            gib = size / (1 << 30)
            print(f"{size // MiB:4d} MiB: wall {wall:6.2f} s ({size / MiB / wall:6.1f} MiB/s), "
                  f"client CPU {cpu / gib:6.3f} s/GiB = {cpu / gib / floor:4.2f}x floor, "
                  f"peak RSS {rss:5.1f} MB (median of {runs}; RSS the largest)")
        print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    finally:
        dc.stop()
PY
