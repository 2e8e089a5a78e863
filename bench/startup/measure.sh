#!/usr/bin/env bash
# The measuring half of bench/startup/run.sh: runs on its X server and
# private session bus. Arguments: BUILD RUNS [SOAK_SECONDS].
set -euo pipefail
build=$1; runs=$2; soak=${3:-0}
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=$build/bench/startup_probe
app=$build/Brindlewick/brindlewick
# The fake web app's header carries this colour: the page is drawn once it shows.
marker=13a7a1
# Route changes by the keyboard after the idle, in both programs alike.
navigations=40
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
    XDG_RUNTIME_DIR=$home/run "$probe" --marker "$marker" --trace "$home/trace" --navigate "$navigations" -- "$app"
}

run_chromium() {
  "$probe" --marker "$marker" --navigate "$navigations" -- chromium --app="$url/" --user-data-dir="$work/chromium-$1" "${sandbox_flags[@]}" \
    --disable-gpu --disable-background-networking --disable-component-update --disable-sync \
    --disable-default-apps --no-first-run --no-default-browser-check --password-store=basic \
    --window-size=1280,820
}

soak_app() {
  local home=$work/app-soak
  mkdir -p "$home/.config/Brindlewick" "$home/run"
  chmod 700 "$home/run"
  printf '[General]\nBWAppURL=%s\n' "$url" >"$home/.config/Brindlewick/Brindlewick.conf"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run "$probe" --marker "$marker" --soak "$soak" -- "$app"
}

if ((soak > 0)); then
  echo "soak: reloads and route changes for $soak s; the main process's memory (s, PSS KiB, anonymous KiB):"
  soak_app | sed -n 's/.*"soak":\[\(.*\)\].*/\1/p' | tr -d '[' | tr ']' '\n' | sed 's/^,//; /^$/d' | tr ',' ' ' \
    | awk '{ printf "  %5d s %10d KiB PSS %10d KiB anonymous\n", $1, $2, $3 }'
  exit 0
fi

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p"; }

: >"$work/app.jsonl"; : >"$work/chromium.jsonl"
for i in $(seq 1 "$runs"); do
  run_app "$i" | tee -a "$work/app.jsonl" | sed 's/^/app      /'
  run_chromium "$i" | tee -a "$work/chromium.jsonl" | sed 's/^/chromium /'
done

echo
echo "application's phases, median of $runs runs (ms from process start; its own CPU ms by then)"
for phase in main qapplication instance_claim fonts_style will_finish_launching main_menu window_shown shortcut \
  overlay_drawn first_load session_keyring page_request page_first_paint load_finished overlay_gone notifications \
  updater status_item capture_prewarm; do
  at=$(field "at_$phase" <"$work/app.jsonl" | median)
  cpu=$(field "cpu_$phase" <"$work/app.jsonl" | median)
  printf '  %-24s %8s ms  %8s ms CPU\n' "$phase" "${at:--}" "${cpu:--}"
done
paint=$(field at_page_first_paint <"$work/app.jsonl" | median)
app_frame=$(field first_frame_ms <"$work/app.jsonl" | median)
[[ -n $paint ]] && printf '  %-24s %8s ms\n' "the overlay adds" "$((${app_frame%.*} - ${paint%.*}))"

echo
echo "median of $runs runs   first frame   CPU to it (all processes)   PSS alone    PSS (kernel)   main PSS" \
  "  CPU over $navigations route changes"
for who in app chromium; do
  printf '%-16s %8s ms %16s ms %14s KiB %10s KiB %8s KiB %12s ms\n' "$who" \
    "$(field first_frame_ms <"$work/$who.jsonl" | median)" "$(field cpu_ms <"$work/$who.jsonl" | median)" \
    "$(field pss_alone_kib <"$work/$who.jsonl" | median)" "$(field pss_kib <"$work/$who.jsonl" | median)" \
    "$(field main_pss_kib <"$work/$who.jsonl" | median)" "$(field nav_cpu_ms <"$work/$who.jsonl" | median)"
done
# Ratios per interleaved pair, then their median: the load moves both runs of a pair alike.
echo "ratio, median of the pairs' ratios (targets: first frame <= 1.0x, PSS alone <= 0.8x, navigation CPU <= 1.0x)"
for measure in first_frame_ms cpu_ms pss_alone_kib nav_cpu_ms; do
  ratio=$(paste <(field $measure <"$work/app.jsonl") <(field $measure <"$work/chromium.jsonl") |
    awk '$2 > 0 { printf "%.3f\n", $1 / $2 }' | median)
  printf '  %-16s %6.2fx\n' "$measure" "$ratio"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
