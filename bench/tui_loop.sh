#!/usr/bin/env bash
# The terminal UI's run loop over the scripted fake service (a test-only build of the
# loop): processor time and wake-ups while idle, the time per keystroke in a 500-chat
# list, and how long frames come after one scroll step in a long chat before the loop
# is idle again. See bench/tui_loop.py.
set -euo pipefail
cd "$(dirname "$0")/.."

fake="${BUILD_DIR:-build}/tests/tui/vintorak_tui_fake"
if [ ! -x "$fake" ]; then
  echo "tui_loop.sh: $fake is missing; build with the tests first" >&2
  exit 1
fi
/usr/bin/python3 bench/tui_loop.py "$fake"
