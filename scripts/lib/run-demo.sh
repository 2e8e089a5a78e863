#!/usr/bin/env bash
# Starts what scripts/run built in $BW_BUILD_DIR (default build/): the local
# fake service (REST API and web app) on 127.0.0.1 and the application pointed
# at it, signed in as the fake's demo user. The application keeps its
# settings, web data and keyring in a folder of its own ($BW_RUN_DIR, default
# build/run), never in your home folder, and talks to a private D-Bus session.
# Quitting the application stops the fake. Without the application, only the
# fake runs. The fake keeps the tokens it hands out in the run folder, so that
# the session stored by one run still works in the next.
#   run-demo.sh [APPLICATION ARGUMENT...]
#   run-demo.sh --send LINK|--new-task   (to the demo that runs)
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

# The application's own folders. X keeps its authority where the real home has it.
export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
export HOME=$run_dir/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$run_dir/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brindlewick" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"

# The engine's sandbox cannot start as root; anyone else keeps it.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# --send: a second launch in the same folders hands its link or --new-task to
# the running demo and ends.
if [[ ${1:-} == --send ]]; then
  [[ -x "$app" ]] || { echo "run: $app is not built" >&2; exit 1; }
  exec "$app" "${@:2}"
fi

fake_args=(--port "$port" --foreign-port "$foreign_port" --fixture "$fixture" --auto-sign-in
  --tokens "$run_dir/fake-tokens.json")

if [[ ! -x "$app" ]]; then
  echo "run: fake service on http://127.0.0.1:$port (fixture $fixture)"
  exec "$fake" "${fake_args[@]}"
fi

fake_log=$run_dir/fake-service.log
"$fake" "${fake_args[@]}" >"$fake_log" 2>&1 &
fake_pid=$!
trap 'kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$fake_log" && break
  kill -0 "$fake_pid" 2>/dev/null || { echo "run: the fake service did not start:" >&2; cat "$fake_log" >&2; exit 1; }
  sleep 0.1
done
app_url=$(sed -n 's/^listening on //p' "$fake_log")
[[ -n "$app_url" ]] || { echo "run: the fake service did not say where it listens" >&2; exit 1; }
echo "run: fake service on $app_url (fixture $fixture); kill -USR1 $fake_pid takes it offline, kill -USR2 $fake_pid brings it back"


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
# A private session bus with a keyring of its own, so that the fake's tokens
# never land in your keyring. The throw-away password only unlocks that one.
dbus-run-session -- bash -c '
  eval "$(printf "bw-run-keyring" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  # The widget host shares the bus, so the application can ask it to reload.
  host=$(dirname "$0")/../widget-host/brindlewick-widget-host
  if [[ -x "$host" ]]; then "$host" & fi
  "$0" "$@"; status=$?
  kill %1 2>/dev/null || true
  exit $status
' "$app" "$@"
