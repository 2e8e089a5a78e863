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
app_url=http://127.0.0.1:$BW_FAKE_PORT
debug_port=$(free_port)
export QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:$debug_port

# The user's own folders and session bus, with an unlocked keyring on it.
export HOME=$work/user XDG_RUNTIME_DIR=$work/user-runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" &
bus_pid=$!
for _ in $(seq 1 100); do [[ -s $work/bus ]] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
[[ -n $DBUS_SESSION_BUS_ADDRESS ]] || { echo "desktop: no bus" >&2; exit 1; }
eval "$(printf 'bw-user-keyring' | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null

fail() { echo "desktop: $1" >&2; grep -v '^ALSA' "$work/$2.log" >&2; exit 1; }

# wait_for FILE PATTERN NAME: until FILE has a line with PATTERN, while the run lives.
wait_for() {
  for _ in $(seq 1 1200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1" 2>/dev/null || fail "$3 never came (\"$2\")" "$4"
}

# The session bus the application was started with.
bus_of_app() { tr '\0' '\n' <"/proc/$(app_of "$run_pid")/environ" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p'; }

stop_run() {
  kill -TERM "$(app_of "$run_pid")"
  wait "$run_pid" || true
  run_pid=
}

# Without desktop parts on the user's bus: a private bus.
"$root/scripts/lib/run-demo.sh" >"$work/headless.log" 2>&1 &
run_pid=$!
wait_for "$work/headless.log" 'Snapshot (' "the snapshot" headless
[[ $(bus_of_app) != "$DBUS_SESSION_BUS_ADDRESS" ]] || fail "the run without a desktop used the user's bus" headless
stop_run

# With them: the user's bus.
"$fake_desktop" >"$work/desktop-peers.log" 2>&1 &
desktop_pid=$!
for _ in $(seq 1 100); do grep -q '^ready' "$work/desktop-peers.log" && break; sleep 0.05; done
grep -q '^ready' "$work/desktop-peers.log" || { cat "$work/desktop-peers.log" >&2; exit 1; }

"$root/scripts/lib/run-demo.sh" >"$work/desktop.log" 2>&1 &
run_pid=$!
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
stop_run

[[ ! -e $HOME/.config/Brindlewick && ! -e $HOME/.local/share/Brindlewick ]] || fail "the demo wrote the user's folders" desktop
echo "desktop: the demo showed on the desktop session's bus, and kept to a private one without it"
