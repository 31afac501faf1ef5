#!/usr/bin/env bash
# Process start to exit of the binary on its cheapest paths: the version text, and a
# command line that does not parse (the error object, status 2). Goal: median < 5 ms.
# /bin/true is measured alongside as the cost of starting any process on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

binary="${BUILD_DIR:-build}/src/vintorak"
if [ ! -x "$binary" ]; then
  echo "startup.sh: $binary is missing; build first" >&2
  exit 1
fi

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
hyperfine --shell=none --warmup 20 --min-runs 300 --ignore-failure --export-json "$results" \
  --command-name 'process start (/bin/true)' /bin/true \
  --command-name 'vintorak --version' "$binary --version" \
  --command-name 'vintorak read (parse error)' "$binary read"

/usr/bin/python3 - "$results" <<'PY'
import json, sys
print("\nMedians:")
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"  {result['command']:<30} {result['median'] * 1000:7.2f} ms")
PY
