# What the run tests share (sourced, after `root` names the source tree).

# A TCP port on 127.0.0.1 that is free now, below the kernel's range for
# outgoing connections: a port the kernel handed out (bind to 0) could be
# given to another test's connection before the demo listens on it.
free_port() {
  python3 -c '
import random, socket
low, high = map(int, open("/proc/sys/net/ipv4/ip_local_port_range").read().split())
span = (10000, low) if low > 11000 else (high + 1, 65536)
for _ in range(200):
    port = random.randrange(*span)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    print(port)
    break
'
}

# The application's process among the descendants of process $1.
app_of() {
  local pid
  for pid in $(pgrep -P "$1"); do
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$app" ]] && { echo "$pid"; return; }
    app_of "$pid"
  done
}

# demo_in BUILD_DIR WORK: the demo of BUILD_DIR (run-demo.sh) with its run
# folder in WORK, on free ports; $app is its application.
demo_in() {
  export BW_BUILD_DIR=$1 BW_RUN_DIR=$2/run BW_FAKE_PORT=$(free_port) BW_FAKE_FOREIGN_PORT=$(free_port)
  app=$BW_BUILD_DIR/Brindlewick/brindlewick
}

# demo_page_reachable: the demo's page open to page_eval.py through the
# engine's remote debugging, on $debug_port; $app_url is the web app's address.
demo_page_reachable() {
  app_url=http://127.0.0.1:$BW_FAKE_PORT
  debug_port=$(free_port)
  export QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:$debug_port
}

# start_demo LOG: the demo in the background as scripts/run starts it, its
# output in LOG; $run_pid is the run.
start_demo() {
  "$root/scripts/lib/run-demo.sh" >"$1" 2>&1 &
  run_pid=$!
}

# has_line FILE PATTERN: waits (two minutes at most) until FILE has a line
# with PATTERN, while the run lives; whether it has one.
has_line() {
  for _ in $(seq 1 1200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1" 2>/dev/null
}

# stop_demo: quits the application (the run then stops its fake) and waits
# for the run to end.
stop_demo() {
  kill -TERM "$(app_of "$run_pid")"
  wait "$run_pid" || true
  run_pid=
}
