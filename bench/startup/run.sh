#!/usr/bin/env bash
# Start-up benchmark: process start to the main window's first frame showing
# the fake web app, and the whole application's memory (program and engine
# processes, PSS) once idle, beside the same page in Chromium's app mode.
# Both run on Xvfb with openbox and a fresh profile per run.
#   bench/startup/run.sh [RUNS]      (default 5; release build in build-release/)
# Targets: memory <= 1.0x Chromium's, first frame <= 1.2x Chromium's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
export BW_BUILD_DIR=${BW_BUILD_DIR:-$root/build-release}
"$root/scripts/setup"
BW_BUILD_TYPE=${BW_BUILD_TYPE:-Release} "$root/scripts/build" -DBW_BUILD_TESTS=OFF
build=$BW_BUILD_DIR
if [[ ! -x "$build/Brindlewick/brindlewick" ]]; then
  echo "bench: the application is not built ($build/Brindlewick/brindlewick)" >&2
  exit 1
fi

# Chromium only for this comparison: installed here, never by the tests.
if ! command -v chromium >/dev/null; then
  echo "bench: installing chromium"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

exec "$root/scripts/lib/with-x11.sh" dbus-run-session -- bash "$root/bench/startup/measure.sh" "$build" "$runs"
