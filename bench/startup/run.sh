#!/usr/bin/env bash
# Start-up benchmark: process start to the main window's first frame showing
# the fake web app, and the whole application's memory (program and engine
# processes, PSS) once idle, beside the same page in Chromium's app mode.
# Both run on Xvfb with openbox and a fresh profile per run, in interleaved
# pairs; the application also reports its phases (bench/startup/startup_probe).
#   bench/startup/run.sh [RUNS]         (default 5; release build in build-release/)
#   bench/startup/run.sh --soak [SECONDS]   reloads and route changes (default
#                                       600 s), the main process's PSS over them
# Targets: first frame <= 1.0x Chromium's, PSS counted alone <= 0.8x, CPU over
# the same route changes (made by the keyboard) <= 1.0x.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
soak=0
if [[ ${1:-} == --soak ]]; then
  soak=${2:-600}
  set -- 1
fi
runs=${1:-5}
export BW_BUILD_DIR=${BW_BUILD_DIR:-$root/build-release}
"$root/scripts/setup"
BW_BUILD_TYPE=${BW_BUILD_TYPE:-Release} "$root/scripts/build" -DBW_BUILD_TESTS=OFF
build=$BW_BUILD_DIR
if [[ ! -x "$build/Brindlewick/brindlewick" ]]; then
  echo "bench: the application is not built ($build/Brindlewick/brindlewick)" >&2
  exit 1
fi

exec "$root/scripts/lib/with-x11.sh" dbus-run-session -- bash "$root/bench/startup/measure.sh" "$build" "$runs" "$soak"
