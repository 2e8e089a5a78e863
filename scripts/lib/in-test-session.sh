#!/usr/bin/env bash
# Runs inside the test D-Bus session: points HOME and the XDG folders at the
# sandbox, starts an unlocked keyring, then runs ctest.
set -euo pipefail
sandbox=$1; build=$2; shift 2

export HOME=$sandbox/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$sandbox/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export BW_TEST_SANDBOX_HOME=$HOME

# The throw-away password only unlocks this sandbox's own keyring.
source "$(dirname "$0")/session-bus.sh"
unlock_keyring bw-test-keyring

cd "$build"
ctest --output-on-failure --parallel "${BW_JOBS:-$(nproc)}" "$@"
