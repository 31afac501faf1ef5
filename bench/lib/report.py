"""What the command-level benchmarks print, shared by bench/*.sh.

  report.py medians RESULTS.json     the median of each hyperfine command
  report.py requests LOG FIRST_LINE  the API calls the fake data center logged from that line
"""

import collections
import json
import sys


def medians(results):
    print("\nMedians:")
    for result in json.load(open(results))["results"]:
        print(f"  {result['command']:<36} {result['median'] * 1000:7.2f} ms")


def requests(log, first_line):
    with open(log, encoding="utf-8") as f:
        entries = [json.loads(line) for line in f.readlines()[int(first_line):]]
    calls = collections.Counter(e["method"] for e in entries if e["kind"] == "rpc")
    return ", ".join(f"{method} x{count}" for method, count in sorted(calls.items()))


if __name__ == "__main__":
    if sys.argv[1] == "medians":
        medians(sys.argv[2])
    else:
        print(requests(sys.argv[2], sys.argv[3]))
