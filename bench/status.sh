#!/usr/bin/env bash
# Process start to the JSON of `vintorak status`: without a session file (no credentials, no
# files, no network), and signed in against the fake data center on loopback (lock, session
# store, one connection, updates.getState and users.getUsers, drop), with `--version` as the
# cost of starting the binary at all. Run inside the offline namespace (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/fake_dc.bash
bench_setup status.sh
echo '{"self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada", "username": "ada"}}' \
  >"$work/account.json"
start_fake_dc "$work/account.json"

results="$work/results.json"
hyperfine --shell=none --warmup 5 --min-runs 50 --export-json "$results" \
  --command-name 'vintorak --version' "$binary --version" \
  --command-name 'status, no session file' "$binary --data-dir $work/none status" \
  --command-name 'status, signed in (fake DC)' "$binary --data-dir $work/data status"

/usr/bin/python3 bench/lib/report.py medians "$results"
/usr/bin/time -v "$binary" --data-dir "$work/data" status 2>&1 >/dev/null |
  grep -E "Maximum resident set size"
