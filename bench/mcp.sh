#!/usr/bin/env bash
# Sequential MCP tool calls on one `vintorak mcp` process against the fake data center: latency
# per call and resident memory growth (bench/mcp_calls.mjs). Run inside the offline namespace
# (bench/run does that).
set -euo pipefail
cd "$(dirname "$0")/.."

binary="${BUILD_DIR:-build}/src/vintorak"
if [ ! -x "$binary" ]; then
  echo "mcp.sh: $binary is missing; build first" >&2
  exit 1
fi
if [ "${OFFLINE_NETNS:-}" != 1 ]; then
  echo "mcp.sh: run inside the offline namespace (bench/run)" >&2
  exit 1
fi
VINTORAK_BIN="$binary" node bench/mcp_calls.mjs
