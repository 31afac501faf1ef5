#!/usr/bin/env bash
# Process start to an answered updates.getState on a stored key: the authorization
# probe every command runs first, against the fake data center on loopback (one
# connection, the salt correction, the first request with initConnection).
# Goal: median < 20 ms. /bin/true is measured alongside as the cost of any process.
set -euo pipefail
cd "$(dirname "$0")/.."

binary="${BUILD_DIR:-build}/bench/net_probe"
if [ ! -x "$binary" ]; then
  echo "net_startup.sh: $binary is missing; build first" >&2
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

echo '{"home_dc": 2, "dcs": [{"id": 2}], "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"}}' > "$work/account.json"
mkfifo "$work/stdin"
node tests/fake_dc/server.js --account "$work/account.json" --log /dev/null \
  --ready-file "$work/ready.json" --quiet < "$work/stdin" > /dev/null &
server_pid=$!
exec 3> "$work/stdin"
for _ in $(seq 100); do [ -f "$work/ready.json" ] && break; sleep 0.1; done
/usr/bin/python3 tests/fake_dc/seed_session.py --ready "$work/ready.json" --data-dir "$work/data" > /dev/null

results="$work/results.json"
hyperfine --shell=none --warmup 10 --min-runs 100 --export-json "$results" \
  --command-name 'process start (/bin/true)' /bin/true \
  --command-name 'probe on a stored key' "$binary $work/data"

/usr/bin/python3 - "$results" <<'PY'
import json, sys
print("\nMedians:")
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"  {result['command']:<30} {result['median'] * 1000:7.2f} ms")
PY
