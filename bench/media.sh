#!/usr/bin/env bash
# `vintorak media` downloading a 16 MiB and a 256 MiB document from the fake data center on
# loopback, each run from process start to the renamed, synced cache file: wall throughput,
# the client's CPU seconds per GiB (user and system) next to the crypto floor measured in the
# same run, the context switches and page faults per chunk (hand-offs between threads, fresh
# buffers), and the peak resident memory, which must not grow with the file. Then a 64 MiB
# download over a slow link (each chunk answer held back 30 ms), where the chunk requests kept
# in flight pay off.
#
# The crypto floor is what every received byte costs at least: AES-256-IGE decryption plus the
# SHA-256 of the msg_key check, measured by net_bench both as two passes and as the library's
# fused pass (the lower, stricter one). The steady-state figure takes the fixed cost of a run
# (start, connection, message lookup) out: the CPU the 256 MiB run spent beyond the 16 MiB
# run, per GiB of the difference. net_bench's own download (the library alone, no file
# written) shows what writing the file adds.
#
# Each figure is the median of MEDIA_BENCH_RUNS runs (default 5) with the smallest and largest
# in brackets; peak RSS is the largest of all runs. The load average is printed before and
# after, as other work on the machine moves every figure. Run inside the offline namespace
# (bench/run, or /work/shared/tools/offline bash bench/media.sh).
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

BUILD_DIR="$build" /usr/bin/python3 - "${MEDIA_BENCH_RUNS:-5}" <<'PY'
import base64, json, os, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, "tests/support")
from fake_dc import FakeDc, load_account
from vintorak_run import API_ENV

build = os.environ["BUILD_DIR"]
runs = int(sys.argv[1])
MiB = 1 << 20
GiB = 1 << 30
# media ID -> size; the message IDs follow in this order from 1.
SIZES = {7016: 16 * MiB, 7256: 256 * MiB, 7064: 64 * MiB}
SLOW_LINK_MS = 30
CHUNK = 512 * 1024


def token(message, media):
    payload = json.dumps({"v": 1, "chat": "user:2000", "message": message, "media": media},
                         separators=(",", ":"))
    return "asset." + base64.urlsafe_b64encode(payload.encode()).decode().rstrip("=")


def net_bench(name):
    out = subprocess.run([f"{build}/bench/net_bench", f"--benchmark_filter=^BM_{name}/",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["benchmarks"][0]


def floors():
    return (net_bench("CryptoFloor64MiB")["cpu_s_per_GiB"],
            net_bench("CryptoFloorFused64MiB")["cpu_s_per_GiB"])


def spread(values, fmt="{:.2f}"):
    values = list(values)
    return (f"{fmt.format(statistics.median(values))} "
            f"[{fmt.format(min(values))}-{fmt.format(max(values))}]")


def download(data_dir, asset):
    """One run: wall seconds, user and system CPU seconds, peak RSS (MB) of the process."""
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
    return {"wall": wall, "user": usage.ru_utime, "system": usage.ru_stime,
            "cpu": usage.ru_utime + usage.ru_stime, "rss": usage.ru_maxrss * 1024 / 1e6,
            "switches": usage.ru_nvcsw + usage.ru_nivcsw,
            "faults": usage.ru_minflt + usage.ru_majflt}


def load():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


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
        print(f"load average before: {load()} ({os.cpu_count()} CPUs)")
        before = floors()
        samples = {}
        for message, (media, size) in enumerate(list(SIZES.items())[:2], start=1):
            samples[size] = [download(data_dir, token(message, media)) for _ in range(runs)]
        after = floors()
        floor, fused = ((b + a) / 2 for b, a in zip(before, after))
        print(f"crypto floor, CPU s/GiB: two passes {floor:.3f} (before {before[0]:.3f}, after "
              f"{after[0]:.3f}); fused {fused:.3f} (before {before[1]:.3f}, after {after[1]:.3f})")

        for size, runs_of_size in samples.items():
            gib = size / GiB
            print(f"{size // MiB:4d} MiB: wall {spread(r['wall'] for r in runs_of_size)} s, "
                  f"{spread([size / MiB / r['wall'] for r in runs_of_size], '{:.1f}')} MiB/s")
            print(f"          client CPU s/GiB {spread(r['cpu'] / gib for r in runs_of_size)} "
                  f"(user {spread(r['user'] / gib for r in runs_of_size)}, "
                  f"system {spread(r['system'] / gib for r in runs_of_size)})")
            print(f"          = {spread(r['cpu'] / gib / floor for r in runs_of_size)}x the "
                  f"two-pass floor, {spread(r['cpu'] / gib / fused for r in runs_of_size)}x the "
                  f"fused floor; peak RSS {max(r['rss'] for r in runs_of_size):.1f} MB "
                  f"(median {statistics.median(r['rss'] for r in runs_of_size):.1f})")
            chunks = size / CHUNK
            print(f"          per 512 KiB chunk: context switches "
                  f"{spread(r['switches'] / chunks for r in runs_of_size, '{:.1f}')}, "
                  f"page faults {spread(r['faults'] / chunks for r in runs_of_size, '{:.1f}')}")
        small, large = (statistics.median(r["cpu"] for r in samples[s]) for s in sorted(samples))
        steady = (large - small) / ((max(samples) - min(samples)) / GiB)
        print(f"steady state (256 MiB run beyond the 16 MiB run): {steady:.3f} CPU s/GiB = "
              f"{steady / floor:.2f}x two-pass, {steady / fused:.2f}x fused floor")

        library = net_bench("Download64MiB")
        print(f"library alone (net_bench, 64 MiB, no file): {library['client_cpu_s_per_GiB']:.3f} "
              f"CPU s/GiB (system {library['client_system_s_per_GiB']:.3f}) = "
              f"{library['client_cpu_s_per_GiB'] / floor:.2f}x two-pass, "
              f"{library['client_cpu_s_per_GiB'] / fused:.2f}x fused floor")

        dc.command({"inject": {"method": "upload.getFile", "delay_ms": SLOW_LINK_MS,
                               "times": None}})
        slow = [download(data_dir, token(3, 7064)) for _ in range(runs)]
        # One request at a time would add every chunk's delay to the transfer itself, taken
        # here at the 256 MiB run's median speed.
        delays = SIZES[7064] // CHUNK * SLOW_LINK_MS / 1000
        large_wall = statistics.median(r["wall"] for r in samples[256 * MiB])
        transfer = large_wall * SIZES[7064] / (256 * MiB)
        print(f"64 MiB, {SLOW_LINK_MS} ms per chunk answer: wall "
              f"{spread(r['wall'] for r in slow)} s "
              f"(one request at a time: about {delays:.2f} s of delays + {transfer:.2f} s), "
              f"peak RSS {max(r['rss'] for r in slow):.1f} MB")
        print(f"load average after: {load()}")
    finally:
        dc.stop()
PY
