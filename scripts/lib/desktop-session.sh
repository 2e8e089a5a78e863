# What the real-desktop harnesses (with-gnome.sh, with-plasma.sh) share,
# sourced by them. A harness calls, in order:
#   desktop_lead NAME "$0" "$@"   re-runs the harness as the leader of a process
#                                 group of its own, so that one signal reaches
#                                 all the desktop starts;
#   desktop_open NAME             makes the run's folder ($work, private), marks
#                                 every process started from then on (the
#                                 marker finds daemons that leave the group),
#                                 and stops the whole desktop when the harness
#                                 ends, however it ends: the session bus first
#                                 if $bus_pid names it, so that it starts
#                                 nobody anew, then the rest. With
#                                 BW_<NAME>_KEEP_LOGS set the run's folder is
#                                 kept and the logs' tails printed (always
#                                 printed when the command failed).
# and uses `fail`, `wait_for`, `has_owner` and `desktop_install_applications`.

desktop_lead() {
  local name=${1^^}; shift
  local leader=BW_${name}_LEADER
  if [[ ${!leader:-} != $$ ]]; then
    exec setsid --wait env "BW_${name}_WATCH=$$" \
      bash -c "export $leader=\$\$; exec bash \"\$0\" \"\$@\"" "$@"
  fi
}

desktop_open() {
  desktop_name=$1
  local name=${1^^}
  work=$(mktemp -d "/tmp/bw-$1.XXXXXX")
  chmod 700 "$work"
  desktop_marker=BW_${name}_RUN
  export "$desktop_marker=$work"
  desktop_keep_logs=BW_${name}_KEEP_LOGS
  trap desktop_close EXIT
  trap 'exit 130' INT TERM
  # The test runner may kill the waiting `setsid` outright: the desktop goes with it.
  local watch=BW_${name}_WATCH
  (while kill -0 "${!watch}" 2>/dev/null; do sleep 1; done; kill -TERM $$ 2>/dev/null) &
  ulimit -c 0
}

# The processes of this desktop but the harness: its group, and those that
# carry the marker (one pass over every process's environment).
desktop_pids() {
  {
    pgrep -g $$ || true
    grep -lzx "$desktop_marker=$work" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
  } | tr -d ' ' | grep -vx "$$" | sort -u || true
}

desktop_close() {
  local status=$? pids round
  set +e
  trap '' TERM INT
  [[ -n ${bus_pid:-} ]] && kill -TERM "$bus_pid" 2>/dev/null
  # A daemon may start another while the first ones go: a few rounds.
  for round in 1 2 3; do
    pids=$(desktop_pids)
    [[ -z $pids ]] && break
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 1 30); do
      # Still there and not only a zombie (read is built in: no process per check).
      pids=$(for p in $pids; do read -r stat 2>/dev/null <"/proc/$p/stat" && [[ $stat != *") Z "* ]] && echo "$p"; done)
      [[ -z $pids ]] && break
      sleep 0.1
    done
    [[ -n $pids ]] && kill -KILL $pids 2>/dev/null
  done
  wait 2>/dev/null
  if ((status)) || [[ -n ${!desktop_keep_logs:-} ]]; then
    for log in "$work"/*.log; do [[ -s $log ]] && { echo "--- $(basename "$log")"; tail -n 30 "$log"; }; done >&2
  fi
  # The document portal's file system, if it was mounted.
  mountpoint -q "$work/rt/doc" 2>/dev/null && fusermount3 -u -z "$work/rt/doc" 2>/dev/null
  [[ -n ${!desktop_keep_logs:-} ]] || rm -rf "$work"
  exit "$status"
}

fail() { echo "with-$desktop_name: $*" >&2; exit 1; }
# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s.
wait_for() {
  local limit=$(($1 * 10)) what=$2; shift 2
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no $what after ${limit}00 ms"
}
# has_owner NAME [session|system]: whether NAME has an owner on the bus.
has_owner() {
  dbus-send --${2:-session} --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}
# desktop_install_applications [FOLDER]: the desktop entries and scalable
# icons in FOLDER (a test names it) installed for the session's user in
# $XDG_DATA_HOME, as a package installs them; call before the desktop starts.
desktop_install_applications() {
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
  [[ -n ${1:-} ]] || return 0
  cp "$1"/*.desktop "$XDG_DATA_HOME/applications/"
  cp "$1"/*.svg "$XDG_DATA_HOME/icons/hicolor/scalable/apps/" 2>/dev/null || true
}
