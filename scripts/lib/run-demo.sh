#!/usr/bin/env bash
# Starts what scripts/run built in $BW_BUILD_DIR (default build/): the local
# fake service (REST API and web app) on 127.0.0.1 and the application pointed
# at it, signed in as the fake's demo user. The application keeps its
# settings, web data and single-instance socket in a folder of its own
# ($BW_RUN_DIR, default build/run), never in your home folder.
# On a desktop session (a session bus and a display are given, and the bus has
# a status-item watcher or a notification server) the application and the
# widget host talk to your session bus, so that the status item, the glance,
# notifications and the portal's shortcut show on your desktop; the demo's
# session goes into your keyring as an item of its own, which carries the
# fake's address. Anywhere else they talk to a private D-Bus session with a
# keyring of its own. Quitting the application stops the fake. Without the
# application, only the fake runs. The fake keeps the tokens it hands out in
# the run folder, so that the session stored by one run still works in the next.
#   run-demo.sh [APPLICATION ARGUMENT...]
#   run-demo.sh --send LINK|--new-task|--quick-capture|--open-inbox   (to the demo that runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BW_BUILD_DIR:-$root/build}
port=${BW_FAKE_PORT:-8787}
foreign_port=${BW_FAKE_FOREIGN_PORT:-$((port + 1))}
fixture=${BW_FIXTURE:-$root/tools/fake-service/fixtures/workday.json}
fake=$build/tools/fake-service/fake-service
app=$build/Brindlewick/brindlewick

if [[ ! -x "$fake" ]]; then
  echo "run: built $build; nothing to start yet"
  exit 0
fi

run_dir=${BW_RUN_DIR:-$build/run}
mkdir -p "$run_dir"

# A desktop session: a session bus and a display, and on that bus the
# desktop's status-item watcher or notification server. Without an address
# the bus is the one in the runtime folder, which is replaced below.
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} && -n ${XDG_RUNTIME_DIR:-} && -S $XDG_RUNTIME_DIR/bus ]]; then
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
fi
desktop_session() {
  [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]] || return 1
  local name
  for name in org.kde.StatusNotifierWatcher org.freedesktop.Notifications; do
    dbus-send --session --print-reply=literal --reply-timeout=3000 --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner "string:$name" 2>/dev/null | grep -q true && return 0
  done
  return 1
}
on_desktop=0
[[ ${1:-} != --send ]] && desktop_session && on_desktop=1
# A Wayland display named relative to the runtime folder keeps its place.
if [[ -n ${WAYLAND_DISPLAY:-} && $WAYLAND_DISPLAY != /* && -n ${XDG_RUNTIME_DIR:-} ]]; then
  export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
fi

# The application's own folders. X keeps its authority where the real home has it.
export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
export HOME=$run_dir/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$run_dir/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brindlewick" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"

# The engine's sandbox cannot start as root; anyone else keeps it. Given as
# the engine's own switch, so that it is said once, here, with its reason.
if [[ $(id -u) -eq 0 && ${1:-} != --send ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--no-sandbox"
  sandbox_note=1
fi

# Only what the user needs on the terminal: the web engine's start-up report
# (its switches and drawing set-up) stays out. Rules of your own in
# QT_LOGGING_RULES come after these and win.
rules="qt.webenginecontext.info=false"
# A build without an update feed says so once at each start in the updates
# log; here the run says it in its own words instead.
cache=$build/CMakeCache.txt
if grep -qsE '^BW_UPDATE_(FEED_URL|PUBLIC_KEY):[A-Z]+=$' "$cache"; then
  rules+=";com.brindlewick.desktop.updates.info=false"
  no_update_feed=1
fi
export QT_LOGGING_RULES="$rules${QT_LOGGING_RULES:+;$QT_LOGGING_RULES}"

# Without a GPU the application draws in software and turns OpenGL off on
# purpose; Qt and its web engine each say once that they found none. Those
# two lines (and blank ones) stay out of the terminal; everything else the
# programs write reaches it. The filter outlives Ctrl+C, so that the
# application's last words still get through.
quiet() {
  (
    trap '' INT
    grep --line-buffered -v -x -F \
      -e 'QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled' \
      -e 'No suitable graphics backend found' -e '' || true
  )
}

# --send: a second launch in the same folders hands its link or launcher
# action to the running demo and ends. Only a demo that runs is handed
# anything (its instance holds the lock beside its socket): a launch with
# nobody to take it would start an application of its own. Only what the
# application takes from a launch is handed over: a link of its own scheme
# (one word, without white space or control characters, that fits its
# socket's line) or a launcher action.
if [[ ${1:-} == --send ]]; then
  lock=$XDG_RUNTIME_DIR/brindlewick.socket.lock
  if [[ ! -x "$app" || ! -e $lock ]] || flock -n "$lock" true; then
    echo "run: no demo is running (start it with scripts/run)" >&2
    exit 1
  fi
  what=${2:-}
  case $what in
    --new-task | --quick-capture | --open-inbox) ;;
    [Bb][Rr][Ii][Nn][Dd][Ll][Ee][Ww][Ii][Cc][Kk]:*)
      if [[ $what =~ [[:space:][:cntrl:]] ]] || (($(printf '%s' "$what" | wc -c) > 3833)); then
        echo "run: the application refuses this link (white space, control characters, or over 3833 bytes)" >&2
        exit 2
      fi
      ;;
    *)
      echo "run: --send takes a brindlewick: link (a page of the web app as brindlewick://PATH, e.g. brindlewick://tasks)" >&2
      echo "     or one of --new-task, --quick-capture, --open-inbox; not \"$what\"" >&2
      exit 2
      ;;
  esac
  (($# == 2)) || { echo "run: --send takes one link or action" >&2; exit 2; }
  { "$app" "$what" 2>&1 1>&3 3>&- | quiet >&2; } 3>&1
  exit
fi

fake_args=(--port "$port" --foreign-port "$foreign_port" --fixture "$fixture" --auto-sign-in
  --tokens "$run_dir/fake-tokens.json")
# The demo user's preference starts a voice recording as the capture panel
# opens. A machine with no sound card that can capture (as in a container or
# a virtual machine) has nothing to record with: there the demo's panel
# opens without starting one.
if ! grep -qs capture /proc/asound/pcm; then
  fake_args+=(--no-microphone)
  no_microphone=1
fi

if [[ ! -x "$app" ]]; then
  echo "run: fake service on http://127.0.0.1:$port (fixture $fixture)"
  exec "$fake" "${fake_args[@]}"
fi

fake_log=$run_dir/fake-service.log
"$fake" "${fake_args[@]}" >"$fake_log" 2>&1 &
fake_pid=$!
bus_pid=
stop_helpers() {
  local pid
  for pid in $fake_pid $bus_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_helpers EXIT
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$fake_log" && break
  kill -0 "$fake_pid" 2>/dev/null || { echo "run: the fake service did not start:" >&2; cat "$fake_log" >&2; exit 1; }
  sleep 0.1
done
app_url=$(sed -n 's/^listening on //p' "$fake_log")
[[ -n "$app_url" ]] || { echo "run: the fake service did not say where it listens" >&2; exit 1; }
echo "run: fake service on $app_url (fixture $fixture); kill -USR1 $fake_pid takes it offline, kill -USR2 $fake_pid brings it back"
[[ -n ${no_microphone:-} ]] && echo "run: no microphone found: the capture panel does not start recording by itself"


# Point the application at the fake: the "BWAppURL" user default.
settings=$XDG_CONFIG_HOME/Brindlewick/Brindlewick.conf
if [[ ! -f "$settings" ]]; then
  printf '[General]\nBWAppURL=%s\n' "$app_url" >"$settings"
elif grep -q '^BWAppURL=' "$settings"; then
  sed -i "s|^BWAppURL=.*|BWAppURL=$app_url|" "$settings"
elif grep -q '^\[General\]' "$settings"; then
  sed -i "s|^\[General\]$|[General]\nBWAppURL=$app_url|" "$settings"
else
  { printf '[General]\nBWAppURL=%s\n' "$app_url"; cat "$settings"; } >"$settings.new" && mv "$settings.new" "$settings"
fi

echo "run: application with its data in $run_dir"
[[ -n ${sandbox_note:-} ]] && echo "run: running as root, so the web engine runs without its sandbox (it cannot start as root)"
[[ -n ${no_update_feed:-} ]] && echo "run: this build has no update feed (\"Check for Updates…\" says where to download)"
# The widget host shares the application's bus, so that the application can
# ask it to reload; it ends with the application.
launch='
  host=$(dirname "$0")/../widget-host/brindlewick-widget-host
  if [[ -x "$host" ]]; then "$host" & fi
  "$0" "$@"; status=$?
  kill %1 2>/dev/null || true
  exit $status
'
if ((on_desktop)); then
  echo "run: on your desktop session's bus; the demo's session is kept apart in your keyring"
  { bash -c "$launch" "$app" "$@" 2>&1 1>&3 3>&- | quiet >&2; } 3>&1
else
  # A private session bus with a keyring of its own, so that the fake's tokens
  # never land in your keyring. The throw-away password only unlocks that one.
  # It starts no service on demand (scripts/lib/private-bus.conf). The bus
  # and the keyring write to its log.
  bus_log=$run_dir/dbus.log
  : >"$bus_log"
  source "$root/scripts/lib/session-bus.sh"
  start_session_bus "$run_dir/bus-address" "$bus_log" --config-file="$root/scripts/lib/private-bus.conf" \
    || { echo "run: the private D-Bus session did not start:" >&2; cat "$bus_log" >&2; exit 1; }
  unlock_keyring bw-run-keyring 2>>"$bus_log"
  { bash -c "$launch" "$app" "$@" 2>&1 1>&3 3>&- | quiet >&2; } 3>&1
fi
