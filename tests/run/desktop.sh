#!/usr/bin/env bash
# The demo on a desktop session and off it. A bus of this test's own stands
# for the user's session bus, with the user's keyring on it. While that bus
# has no desktop parts the demo keeps to a private bus. Once a status-item
# watcher and a notification server are on it (tests/run/fake_desktop.cpp),
# the demo's status item registers there, a notification from the page
# reaches that server, and the demo's session is kept in the user's keyring
# as an item that carries the fake's address. The user's own folders are
# never written.
#   desktop.sh BUILD_DIR FAKE_DESKTOP   (on an X server: scripts/lib/with-x11.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fake_desktop=$2
work=$(mktemp -d /tmp/bw-run-desktop.XXXXXX)
run_pid= bus_pid= desktop_pid=
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null || true
  [[ -n $desktop_pid ]] && kill "$desktop_pid" 2>/dev/null || true
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/run/run-lib.sh"
demo_in "$1" "$work"
demo_page_reachable

# The user's own folders and session bus, with an unlocked keyring on it.
export HOME=$work/user XDG_RUNTIME_DIR=$work/user-runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
source "$root/scripts/lib/session-bus.sh"
start_session_bus "$work/bus" "$work/user-bus.log" --session \
  || { echo "desktop: no bus" >&2; cat "$work/user-bus.log" >&2; exit 1; }
unlock_keyring bw-user-keyring

fail() { echo "desktop: $1" >&2; grep -v '^ALSA' "$work/$2.log" >&2; exit 1; }

# wait_for FILE PATTERN NAME: until FILE has a line with PATTERN, while the run lives.
wait_for() { has_line "$1" "$2" || fail "$3 never came (\"$2\")" "$4"; }

# The session bus the application was started with.
bus_of_app() { tr '\0' '\n' <"/proc/$(app_of "$run_pid")/environ" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p'; }

# Without desktop parts on the user's bus: a private bus.
start_demo "$work/headless.log"
wait_for "$work/headless.log" 'Snapshot (' "the snapshot" headless
[[ $(bus_of_app) != "$DBUS_SESSION_BUS_ADDRESS" ]] || fail "the run without a desktop used the user's bus" headless
stop_demo

# With them: the user's bus.
"$fake_desktop" >"$work/desktop-peers.log" 2>&1 &
desktop_pid=$!
for _ in $(seq 1 100); do grep -q '^ready' "$work/desktop-peers.log" && break; sleep 0.05; done
grep -q '^ready' "$work/desktop-peers.log" || { cat "$work/desktop-peers.log" >&2; exit 1; }

start_demo "$work/desktop.log"
wait_for "$work/desktop-peers.log" '^item org.kde.StatusNotifierItem-' "the status item" desktop
[[ $(bus_of_app) == "$DBUS_SESSION_BUS_ADDRESS" ]] || fail "the run on a desktop did not use the user's bus" desktop

# A notification from the page, as the web app sends one.
notify='(() => { const bridge = window.brindlewick; if (!bridge) return false;
  bridge.postMessage({type: "notify", payload: {title: "Desktop check", body: "From the demo"}}); return true; })()'
for _ in $(seq 1 600); do
  python3 "$root/tests/run/page_eval.py" "$debug_port" "$app_url" "$notify" 2>/dev/null | grep -q true && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.2
done
wait_for "$work/desktop-peers.log" '^notify Brindlewick|Desktop check|From the demo' "the notification" desktop

# The demo's session is in the user's keyring, in an item of its own.
demo_items() {
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.SearchItems "dict:string:string:appURL,$app_url" 2>/dev/null \
    | grep -c 'object path "/org/freedesktop/secrets/collection/' || true
}
for _ in $(seq 1 600); do
  (($(demo_items) > 0)) && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.2
done
(($(demo_items) > 0)) || fail "the user's keyring has no item for the demo's address" desktop
stop_demo

[[ ! -e $HOME/.config/Brindlewick && ! -e $HOME/.local/share/Brindlewick ]] || fail "the demo wrote the user's folders" desktop
echo "desktop: the demo showed on the desktop session's bus, and kept to a private one without it"
