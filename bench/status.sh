#!/usr/bin/env bash
# Process start to the JSON of `vintorak status`: without a session file (no credentials, no
# files, no network), and signed in against the fake data center on loopback (lock, session
# store, one connection, updates.getState and users.getUsers, drop), with `--version` as the
# cost of starting the binary at all. Run inside the offline namespace (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

binary="${BUILD_DIR:-build}/src/vintorak"
if [ ! -x "$binary" ]; then
  echo "status.sh: $binary is missing; build first" >&2
  exit 1
fi
if [ "${OFFLINE_NETNS:-}" != 1 ]; then
  echo "status.sh: run inside the offline namespace (bench/run)" >&2
  exit 1
fi

work="$(mktemp -d)"
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo '{"self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada", "username": "ada"}}' \
  >"$work/account.json"
# stdin from a fifo held open by this script: the server lives until the script ends.
mkfifo "$work/stdin"
node tests/fake_dc/server.js --account "$work/account.json" --log /dev/null \
  --ready-file "$work/ready.json" --quiet <"$work/stdin" >"$work/server.out" &
server=$!
exec 3>"$work/stdin"
for _ in $(seq 100); do [ -s "$work/ready.json" ] && break; sleep 0.1; done
/usr/bin/python3 tests/fake_dc/seed_session.py --ready "$work/ready.json" \
  --data-dir "$work/data" >/dev/null

export TELEGRAM_API_ID=12345 TELEGRAM_API_HASH=0123456789abcdef0123456789abcdef
results="$work/results.json"
hyperfine --shell=none --warmup 5 --min-runs 50 --export-json "$results" \
  --command-name 'vintorak --version' "$binary --version" \
  --command-name 'status, no session file' "$binary --data-dir $work/none status" \
  --command-name 'status, signed in (fake DC)' "$binary --data-dir $work/data status"

/usr/bin/python3 - "$results" <<'PY'
import json, sys
print("\nMedians:")
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"  {result['command']:<30} {result['median'] * 1000:7.2f} ms")
PY
/usr/bin/time -v "$binary" --data-dir "$work/data" status 2>&1 >/dev/null |
  grep -E "Maximum resident set size"
