#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) with a window manager
# (openbox), for tests where focus, stacking or placement matter. The server
# takes the first free display number, so tests can run side by side; server
# and window manager are stopped when the command ends, however it ends.
#   with-x11.sh COMMAND [ARG...]
set -euo pipefail

work=$(mktemp -d /tmp/bw-x11.XXXXXX)
xvfb_pid=; wm_pid=
cleanup() {
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# -displayfd: Xvfb picks a free display and writes its number once it
# accepts clients. When many servers start at once, one now and then loses
# its display before the window manager connects: such a start is tried
# again on a new server, a few times, before the command is given up.
start_desktop() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-x11: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
    sleep 0.05
  done
  [[ -s $work/display ]] || { echo "with-x11: Xvfb gave no display" >&2; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # The window manager is in charge once it names its check window on the root.
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || { echo "with-x11: openbox did not start" >&2; cat "$work/openbox.log" >&2; return 1; }
    sleep 0.05
  done
  echo "with-x11: no window manager" >&2
  return 1
}
stop_desktop() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  wm_pid=; xvfb_pid=
}

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
started=0
for attempt in 1 2 3; do
  if start_desktop; then started=1; break; fi
  stop_desktop
  echo "with-x11: trying again on a new server ($attempt of 3 failed)" >&2
done
((started)) || exit 1

status=0
"$@" || status=$?
exit "$status"
