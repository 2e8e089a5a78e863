# A D-Bus session and a keyring of a script's own, for the demo's private bus
# (run-demo.sh), the test session (in-test-session.sh) and the runs that
# stand for a user's session (tests/run, bench/startup). Sourced.

# start_session_bus FILE LOG [DBUS-DAEMON OPTION...]: a dbus-daemon in the
# background with OPTIONs (--session, or --config-file=...), its output
# appended to LOG and its address written to FILE. Once it takes clients,
# DBUS_SESSION_BUS_ADDRESS is exported and $bus_pid is the daemon; 1 when it
# did not start (its words are in LOG).
start_session_bus() {
  local file=$1 log=$2
  shift 2
  : >"$file"
  dbus-daemon "$@" --nofork --nopidfile --print-address=3 3>"$file" >>"$log" 2>&1 &
  bus_pid=$!
  for _ in $(seq 1 100); do
    [[ -s $file ]] && break
    kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.05
  done
  [[ -s $file ]] || return 1
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$file")
  export DBUS_SESSION_BUS_ADDRESS
}

# unlock_keyring PASSWORD: a keyring daemon on the session bus serving the
# Secret Service, its keyring (in $HOME) unlocked by PASSWORD, a throw-away
# one that only opens this keyring; sets the variables the daemon names.
unlock_keyring() {
  eval "$(printf '%s' "$1" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
}
