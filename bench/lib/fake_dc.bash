# The set-up shared by the command-level benchmarks: sourced by bench/*.sh, never run itself
# (bench/run runs only the scripts directly in bench/).

# bench_setup NAME: refuses to run without the built binary or outside the offline namespace,
# then sets `binary`, `work` (a temporary directory removed on exit) and the fake data center's
# credentials in the environment.
bench_setup() {
  binary="${BUILD_DIR:-build}/src/vintorak"
  if [ ! -x "$binary" ]; then
    echo "$1: $binary is missing; build first" >&2
    exit 1
  fi
  if [ "${OFFLINE_NETNS:-}" != 1 ]; then
    echo "$1: run inside the offline namespace (bench/run)" >&2
    exit 1
  fi
  work="$(mktemp -d)"
  server_pid=""
  trap bench_cleanup EXIT
  export TELEGRAM_API_ID=12345 TELEGRAM_API_HASH=0123456789abcdef0123456789abcdef
}

bench_cleanup() {
  exec 3>&- || true  # end of stdin stops the fake data center
  if [ -n "$server_pid" ]; then wait "$server_pid" || true; fi
  rm -rf "$work"
}

# start_fake_dc ACCOUNT_FILE: starts the fake data center scripted by ACCOUNT_FILE, logging
# every request to $work/requests.jsonl, and seeds $work/data with its addresses and the home
# key. It runs until the script ends.
start_fake_dc() {
  mkfifo "$work/stdin"
  node tests/fake_dc/server.js --account "$1" --log "$work/requests.jsonl" \
    --ready-file "$work/ready.json" --quiet <"$work/stdin" >/dev/null &
  server_pid=$!
  exec 3>"$work/stdin"
  for _ in $(seq 100); do [ -s "$work/ready.json" ] && break; sleep 0.1; done
  /usr/bin/python3 tests/fake_dc/seed_session.py --ready "$work/ready.json" \
    --data-dir "$work/data" >/dev/null
}
