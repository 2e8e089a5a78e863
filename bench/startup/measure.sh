#!/usr/bin/env bash
# The measuring half of bench/startup/run.sh: runs on its X server and
# private session bus. Arguments: BUILD RUNS.
set -euo pipefail
build=$1; runs=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=$build/bench/startup_probe
app=$build/Brindlewick/brindlewick
# The fake web app's header carries this colour: the page is drawn once it shows.
marker=13a7a1
work=$(mktemp -d /tmp/bw-bench-startup.XXXXXX)
fake_pid=
trap '[[ -n $fake_pid ]] && kill "$fake_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'bw-bench-keyring' | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null

"$build/tools/fake-service/fake-service" --port 0 --fixture "$root/tools/fake-service/fixtures/workday.json" \
  --auto-sign-in >"$work/fake.log" 2>&1 &
fake_pid=$!
for _ in $(seq 1 100); do grep -q '^listening on ' "$work/fake.log" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/fake.log")
[[ -n $url ]] || { echo "bench: the fake service did not start" >&2; cat "$work/fake.log" >&2; exit 1; }

sandbox_flags=()
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  # Without --test-type, Chromium warns of --no-sandbox in a bar over the top
  # of the page, which hides the header's marker line: the probe would wait
  # for a frame that never shows it.
  sandbox_flags=(--no-sandbox --test-type)
fi

run_app() {
  local home=$work/app-$1
  mkdir -p "$home/.config/Brindlewick" "$home/run"
  chmod 700 "$home/run"
  printf '[General]\nBWAppURL=%s\n' "$url" >"$home/.config/Brindlewick/Brindlewick.conf"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run "$probe" --marker "$marker" -- "$app"
}

run_chromium() {
  "$probe" --marker "$marker" -- chromium --app="$url/" --user-data-dir="$work/chromium-$1" "${sandbox_flags[@]}" \
    --disable-gpu --disable-background-networking --disable-component-update --disable-sync \
    --disable-default-apps --no-first-run --no-default-browser-check --password-store=basic \
    --window-size=1280,820
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p"; }

: >"$work/app.jsonl"; : >"$work/chromium.jsonl"
for i in $(seq 1 "$runs"); do
  run_app "$i" | tee -a "$work/app.jsonl" | sed 's/^/app      /'
  run_chromium "$i" | tee -a "$work/chromium.jsonl" | sed 's/^/chromium /'
done

app_frame=$(field first_frame_ms <"$work/app.jsonl" | median)
app_pss=$(field pss_kib <"$work/app.jsonl" | median)
chromium_frame=$(field first_frame_ms <"$work/chromium.jsonl" | median)
chromium_pss=$(field pss_kib <"$work/chromium.jsonl" | median)
echo
echo "median of $runs runs      first frame   memory (PSS)"
printf 'application           %8s ms   %8s KiB\n' "$app_frame" "$app_pss"
printf 'chromium --app        %8s ms   %8s KiB\n' "$chromium_frame" "$chromium_pss"
awk -v af="$app_frame" -v cf="$chromium_frame" -v am="$app_pss" -v cm="$chromium_pss" 'BEGIN {
  printf "ratio                 %8.2fx      %8.2fx   (targets: first frame <= 1.20x, memory <= 1.00x)\n", af / cf, am / cm }'
