#!/usr/bin/env bash
# The demo run twice in one run folder, as a user starts scripts/run again:
# the second run starts signed in. Its launch snapshot (what the glance and
# the widgets show) is the current day's, fetched with the stored session,
# and the page's session agrees with the stored one, so nothing is stored
# again from the page.
#   restart.sh BUILD_DIR   (on an X server: scripts/lib/with-x11.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/bw-run-restart.XXXXXX)
run_pid=
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/run/run-lib.sh"
demo_in "$1" "$work"

# run NAME PATTERN: starts the demo, waits until its output has a line with
# PATTERN, then quits the application and waits for the run to end.
run() {
  local log=$work/$1.log
  start_demo "$log"
  has_line "$log" "$2" || { echo "restart: run $1 never said \"$2\":" >&2; grep -v '^ALSA' "$log" >&2; exit 1; }
  stop_demo
}

fail() { echo "restart: $1" >&2; grep -v '^ALSA' "$work/second.log" >&2; exit 1; }

# First run: the page signs the demo user in and hands the session over.
run first 'Snapshot (session): tasks '
started=$(date +%s)
# Second run: the stored session works at launch.
run second 'Snapshot (launch):'
grep -q 'Snapshot (launch): tasks [1-9]' "$work/second.log" || fail "the launch snapshot is not the day's"
grep -q 'signed out' "$work/second.log" && fail "the second run was signed out"
grep -q 'Session stored from the web app' "$work/second.log" && fail "the page held another session than the store"

# The widgets' snapshot file is the second run's, with the day's tasks.
python3 - "$BW_RUN_DIR/home/.local/share/group.com.brindlewick.desktop/snapshot.json" <<'PY' || fail "the widgets' snapshot is stale"
import json, sys
snapshot = json.load(open(sys.argv[1]))
assert snapshot["tasksToday"], snapshot
PY
[[ $(stat -c %Y "$BW_RUN_DIR/home/.local/share/group.com.brindlewick.desktop/snapshot.json") -ge $started ]] \
  || fail "the widgets' snapshot was not written by the second run"
echo "restart: the second run started signed in"
