#!/usr/bin/env bash
# Runs a command beside a Secret Service of its own: a keyring daemon with
# a fresh, unlocked keyring in HOME, on the session bus the caller gives
# (run under dbus-run-session, so that each run has a new bus and keyring).
#   with-keyring.sh HOME COMMAND [ARG...]
set -euo pipefail
home=$1; shift
mkdir -p "$home"
source "$(dirname "$0")/../../scripts/lib/session-bus.sh"
HOME=$home unlock_keyring bw-bench-keyring
exec "$@"
