#!/usr/bin/env bash
# Process start to the JSON of `vintorak read user:2000 -n 100` on a stored key, against the
# fake data center on loopback, next to `vintorak status` in the same run: lock, session store,
# one connection, the authorization check, the chat's lookup from the peer cache, its chat
# state, one history request of 100 and the read receipt. Then deep paging: 1000 messages read
# in pages of 200, one process per page. Prints medians, the requests of one read and of one
# deep walk, and the load average. Run inside the offline namespace (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/fake_dc.bash
bench_setup read.sh
# Bob's chat of 1000 messages: texts, replies, outgoing ones, photos and documents.
/usr/bin/python3 - "$work/account.json" <<'PY'
import json, sys
messages = []
for i in range(1, 1001):
    message = {"id": i, "date": 1700000000 + 60 * i, "text": f"message {i} " + "lorem " * (i % 20)}
    if i % 5 == 0:
        message["out"] = True
    if i % 9 == 0:
        message["reply_to"] = i - 3
    if i % 7 == 0:
        message["media"] = {"photo": {"id": str(70000 + i), "access_hash": "1",
                                      "sizes": [{"type": "m", "w": 320, "h": 240, "size": 20000},
                                                {"type": "y", "w": 1280, "h": 960, "size": 90000}]}}
    elif i % 11 == 0:
        message["media"] = {"document": {"id": str(80000 + i), "access_hash": "2", "kind": "voice",
                                         "size": 30000}}
    messages.append(message)
account = {"self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
           "users": [{"id": 2000, "access_hash": "8000", "first_name": "Bob", "username": "bob"}],
           "dialogs": [{"peer": "user:2000"}], "messages": {"user:2000": messages}}
json.dump(account, open(sys.argv[1], "w"))
PY
start_fake_dc "$work/account.json"
# A typed chat ID comes from a listing, which leaves the chat in the peer cache.
"$binary" --data-dir "$work/data" chats >/dev/null

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$work/results.json"
hyperfine --shell=none --warmup 5 --min-runs 50 --export-json "$results" \
  --command-name 'status' "$binary --data-dir $work/data status" \
  --command-name 'read user:2000 -n 100' "$binary --data-dir $work/data read user:2000 -n 100"
/usr/bin/python3 bench/lib/report.py medians "$results"
before=$(wc -l <"$work/requests.jsonl")
"$binary" --data-dir "$work/data" read user:2000 -n 100 >/dev/null
echo "Requests of one read: $(/usr/bin/python3 bench/lib/report.py requests "$work/requests.jsonl" "$before")"

echo
echo "Deep paging: read user:2000 -n 1000 -l 200 to its end, one process per page"
/usr/bin/python3 - "$binary" "$work" <<'PY'
import json, os, statistics, subprocess, sys, time
sys.path.insert(0, "bench/lib")
from report import requests
binary, work = sys.argv[1:]
log = os.path.join(work, "requests.jsonl")
command = [binary, "--data-dir", os.path.join(work, "data"), "read", "user:2000", "-n", "1000",
           "-l", "200"]

def walk():
    pages, cursor = [], []
    while True:
        started = time.perf_counter()
        page = json.loads(subprocess.run(command + cursor, check=True, capture_output=True).stdout)
        pages.append((time.perf_counter() - started, len(page["messages"])))
        if page["next_cursor"] is None:
            return pages
        cursor = ["--cursor", page["next_cursor"]]

walk()  # warm-up
first_line = sum(1 for _ in open(log))
walks = [walk() for _ in range(15)]
per_page = [seconds for pages in walks for seconds, _ in pages]
print(f"  pages of one walk        {[count for _, count in walks[0]]}")
print(f"  median walk              {statistics.median(sum(s for s, _ in w) for w in walks) * 1000:7.2f} ms")
print(f"  median page              {statistics.median(per_page) * 1000:7.2f} ms")
print(f"  requests of one walk     {requests(log, first_line)} (over 15 walks: divide by 15)")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
