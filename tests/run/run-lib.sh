# What the run tests share (sourced).

# A TCP port on 127.0.0.1 that is free now.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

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
