#!/usr/bin/env bash
# Process start to the JSON of `vintorak chats -l 50` on a stored key, against the fake data
# center on loopback with a generated account of 5000 dialogs: lock, session store, one
# connection, the authorization check, the pinned dialogs of both folders and one main-list
# page. Prints the median and the requests one run makes. Run inside the offline namespace
# (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

binary="${BUILD_DIR:-build}/src/vintorak"
if [ ! -x "$binary" ]; then
  echo "chats.sh: $binary is missing; build first" >&2
  exit 1
fi
if [ "${OFFLINE_NETNS:-}" != 1 ]; then
  echo "chats.sh: run inside the offline namespace (bench/run)" >&2
  exit 1
fi

work="$(mktemp -d)"
server_pid=""
cleanup() {
  exec 3>&- || true  # end of stdin stops the fake data center
  if [ -n "$server_pid" ]; then wait "$server_pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo '{"self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
       "generate": {"dialogs": 5000}}' >"$work/account.json"
mkfifo "$work/stdin"
node tests/fake_dc/server.js --account "$work/account.json" --log "$work/requests.jsonl" \
  --ready-file "$work/ready.json" --quiet <"$work/stdin" >/dev/null &
server_pid=$!
exec 3>"$work/stdin"
for _ in $(seq 100); do [ -s "$work/ready.json" ] && break; sleep 0.1; done
/usr/bin/python3 tests/fake_dc/seed_session.py --ready "$work/ready.json" \
  --data-dir "$work/data" >/dev/null

export TELEGRAM_API_ID=12345 TELEGRAM_API_HASH=0123456789abcdef0123456789abcdef
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$work/results.json"
hyperfine --shell=none --warmup 5 --min-runs 50 --export-json "$results" \
  --command-name 'chats -l 50 (5000 dialogs)' "$binary --data-dir $work/data chats -l 50"

before=$(wc -l <"$work/requests.jsonl")
"$binary" --data-dir "$work/data" chats -l 50 >/dev/null
/usr/bin/python3 - "$results" "$work/requests.jsonl" "$before" <<'PY'
import collections, json, sys
results, log, before = sys.argv[1], sys.argv[2], int(sys.argv[3])
print("\nMedians:")
for result in json.load(open(results))["results"]:
    print(f"  {result['command']:<30} {result['median'] * 1000:7.2f} ms")
with open(log, encoding="utf-8") as f:
    entries = [json.loads(line) for line in f.readlines()[before:]]
calls = collections.Counter(e["method"] for e in entries if e["kind"] == "rpc")
print("Requests of one run:", ", ".join(f"{m} x{n}" for m, n in sorted(calls.items())))
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
