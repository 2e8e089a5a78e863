#!/usr/bin/env bash
# scripts/run --send, as a user hands a link to the demo: with no demo running
# it says so and starts no application of its own; with one running, a
# brindlewick: link reaches its page, and an address of the web app is
# refused with a message. A hand-over runs neither the set-up nor the build.
#   send.sh BUILD_DIR   (on an X server: scripts/lib/with-x11.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/bw-run-send.XXXXXX)
run_pid=
cleanup() {
  # The application first: the run then stops its fake and ends.
  if [[ -n $run_pid ]]; then
    kill -TERM "$(app_of "$run_pid")" 2>/dev/null || kill "$run_pid" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/run/run-lib.sh"
demo_in "$1" "$work"
demo_page_reachable

fail() { echo "send: $1" >&2; [[ -f $work/demo.log ]] && grep -v '^ALSA' "$work/demo.log" >&2; exit 1; }

# send LINK: scripts/run --send LINK; its output in $said, its status in $status.
# A hand-over ends at once; one still going after a minute has started an
# application of its own.
send() {
  status=0
  said=$(timeout -k 5 60 "$root/scripts/run" --send "$1" 2>&1) || status=$?
  ((status != 124)) || fail "--send $1 did not end: it started an application of its own"
  [[ $said != *"checking packages"* && $said != *configuring* ]] || fail "a hand-over ran the set-up or the build: $said"
}

# No demo: a failure that says so, and no application started.
send brindlewick://tasks
((status == 1)) || fail "--send without a demo ended with $status"
[[ $said == "run: no demo is running (start it with scripts/run)" ]] || fail "--send without a demo said: $said"

start_demo "$work/demo.log"
has_line "$work/demo.log" 'Snapshot (' || fail "the demo never fetched its snapshot"

pathname() { python3 "$root/tests/run/page_eval.py" "$debug_port" "$app_url" 'location.pathname' 2>/dev/null || true; }

# A link of the application's own scheme opens its page in the demo's window.
send brindlewick://tasks
((status == 0)) || fail "--send brindlewick://tasks ended with $status: $said"
[[ -z $said ]] || fail "a hand-over said: $said"
for _ in $(seq 1 300); do
  [[ $(pathname) == '"/tasks"' ]] && break
  sleep 0.1
done
[[ $(pathname) == '"/tasks"' ]] || fail "the page is at $(pathname), not /tasks"

# An address of the web app is not what a launch takes: refused, and said why.
send "$app_url/inbox"
((status == 2)) || fail "--send of a web address ended with $status"
[[ $said == *"--send takes a brindlewick: link"* ]] || fail "--send of a web address said: $said"
send 'brindlewick://tasks?q=two words'
((status == 2)) || fail "--send of a link with a space ended with $status"
kill -0 "$run_pid" || fail "the demo ended"
echo "send: a hand-over reached the running demo, and none was made without one"
