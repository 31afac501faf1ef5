#!/usr/bin/env bash
# Process start to the JSON of `vintorak chats -l 50` on a stored key, against the fake data
# center on loopback with a generated account of 5000 dialogs: lock, session store, one
# connection, the authorization check, the pinned dialogs of both folders and one main-list
# page. Prints the median and the requests one run makes. Run inside the offline namespace
# (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/fake_dc.bash
bench_setup chats.sh
echo '{"self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
       "generate": {"dialogs": 5000}}' >"$work/account.json"
start_fake_dc "$work/account.json"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$work/results.json"
hyperfine --shell=none --warmup 5 --min-runs 50 --export-json "$results" \
  --command-name 'chats -l 50 (5000 dialogs)' "$binary --data-dir $work/data chats -l 50"

before=$(wc -l <"$work/requests.jsonl")
"$binary" --data-dir "$work/data" chats -l 50 >/dev/null
/usr/bin/python3 bench/lib/report.py medians "$results"
echo "Requests of one run: $(/usr/bin/python3 bench/lib/report.py requests "$work/requests.jsonl" "$before")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
