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
# Each run has a session bus and a keyring of its own, made fresh. The
# probe's line goes through a file: services the bus started may hold its
# output open after the run.
fresh_session() {
  local home=$1; shift
  mkdir -p "$home"
  dbus-run-session -- bash "$root/bench/startup/with-keyring.sh" "$home/keyring" "$@" >"$home/probe.json" </dev/null
  cat "$home/probe.json"
}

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
    XDG_RUNTIME_DIR=$home/run fresh_session "$home" \
    "$probe" --marker "$marker" --trace "$home/trace" --navigate "$navigations" -- "$app"
}

# The browser as this benchmark has always started it: switches that keep
# its background work, GPU process and keyring out of the figures.
run_chromium() {
  fresh_session "$work/chromium-$1" \
    "$probe" --marker "$marker" --navigate "$navigations" -- chromium --app="$url/" --user-data-dir="$work/chromium-$1/profile" "${sandbox_flags[@]}" \
    --disable-gpu --disable-background-networking --disable-component-update --disable-sync \
    --disable-default-apps --no-first-run --no-default-browser-check --password-store=basic \
    --window-size=1280,820
}

# The browser as a user starts an app window: a fresh profile, and only the
# switches that running as root in a container needs.
run_chromium_user() {
  fresh_session "$work/chromium-user-$1" \
    "$probe" --marker "$marker" --navigate "$navigations" -- chromium --app="$url/" --user-data-dir="$work/chromium-user-$1/profile" "${sandbox_flags[@]}"
}

soak_app() {
  local home=$work/app-soak
  mkdir -p "$home/.config/Brindlewick" "$home/run"
  chmod 700 "$home/run"
  printf '[General]\nBWAppURL=%s\n' "$url" >"$home/.config/Brindlewick/Brindlewick.conf"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run fresh_session "$home" "$probe" --marker "$marker" --soak "$soak" -- "$app"
}

if ((soak > 0)); then
  echo "soak: reloads and route changes for $soak s; the main process's memory (s, PSS KiB, anonymous KiB):"
  soak_app | sed -n 's/.*"soak":\[\(.*\)\].*/\1/p' | tr -d '[' | tr ']' '\n' | sed 's/^,//; /^$/d' | tr ',' ' ' \
    | awk '{ printf "  %5d s %10d KiB PSS %10d KiB anonymous\n", $1, $2, $3 }'
  exit 0
fi

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p"; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
: >"$work/app.jsonl"; : >"$work/chromium.jsonl"; : >"$work/chromium-user.jsonl"
for i in $(seq 1 "$runs"); do
  echo "run $i, load before: $(load)"
  run_app "$i" | tee -a "$work/app.jsonl" | sed 's/^/  app           /'
  run_chromium "$i" | tee -a "$work/chromium.jsonl" | sed 's/^/  chromium      /'
  run_chromium_user "$i" | tee -a "$work/chromium-user.jsonl" | sed 's/^/  chromium-user /'
  echo "run $i, load after:  $(load)"
done
echo "counted by: $(sed -n 's/.*"counted":"\([a-z]*\)".*/\1/p' "$work/app.jsonl" | sort -u | tr '\n' ' ')(cgroup: every process of the run; tree: the live process tree only)"

echo
echo "application's phases, median of $runs runs (ms from process start; its own CPU ms by then)"
for phase in main qapplication fonts_style will_finish_launching main_menu window_shown shortcut \
  overlay_drawn first_load session_keyring page_request page_first_paint load_finished overlay_gone notifications \
  updater status_item capture_prewarm; do
  at=$(field "at_$phase" <"$work/app.jsonl" | median)
  cpu=$(field "cpu_$phase" <"$work/app.jsonl" | median)
  printf '  %-24s %8s ms  %8s ms CPU\n' "$phase" "${at:--}" "${cpu:--}"
done
printf '  %-24s %8s ms  (median of the runs; over 50 ms: %s per run; at %s ms)\n' "longest GUI-thread gap" \
  "$(field gui_gap_max_ms <"$work/app.jsonl" | median)" "$(field gui_gaps_over_50ms <"$work/app.jsonl" | median)" \
  "$(field gui_gap_max_at <"$work/app.jsonl" | median)"
echo "  longest gap per run: $(field gui_gap_max_ms <"$work/app.jsonl" | tr '\n' ' ')ms"
printf '  %-24s %8s ms  (median of the runs, read from the screen while it should move; at %s ms; new pictures: %s)\n' \
  "longest still launch mark" "$(field mark_gap_max_ms <"$work/app.jsonl" | median)" \
  "$(field mark_gap_at <"$work/app.jsonl" | median)" "$(field mark_changes <"$work/app.jsonl" | median)"
echo "  longest still mark per run: $(field mark_gap_max_ms <"$work/app.jsonl" | tr '\n' ' ')ms"
paint=$(field at_page_first_paint <"$work/app.jsonl" | median)
app_frame=$(field first_frame_ms <"$work/app.jsonl" | median)
[[ -n $paint ]] && printf '  %-24s %8s ms\n' "the overlay adds" "$((${app_frame%.*} - ${paint%.*}))"

echo
echo "median of $runs runs   first frame   CPU to it (all processes)   PSS alone    PSS (kernel)   main PSS" \
  "  CPU over $navigations route changes   probe's CPU to the frame"
for who in app chromium chromium-user; do
  printf '%-16s %8s ms %16s ms %14s KiB %10s KiB %8s KiB %12s ms %12s ms\n' "$who" \
    "$(field first_frame_ms <"$work/$who.jsonl" | median)" "$(field cpu_ms <"$work/$who.jsonl" | median)" \
    "$(field pss_alone_kib <"$work/$who.jsonl" | median)" "$(field pss_kib <"$work/$who.jsonl" | median)" \
    "$(field main_pss_kib <"$work/$who.jsonl" | median)" "$(field nav_cpu_ms <"$work/$who.jsonl" | median)" \
    "$(field probe_cpu_ms <"$work/$who.jsonl" | median)"
done
# Ratios per interleaved pair, then their median: the load moves both runs of a pair alike.
echo "ratio, median of the pairs' ratios (targets: first frame <= 1.0x, PSS alone <= 0.8x, navigation CPU <= 1.0x)"
echo "  against the browser as started here, and as a user starts it"
for measure in first_frame_ms cpu_ms pss_alone_kib nav_cpu_ms; do
  for browser in chromium chromium-user; do
    ratio=$(paste <(field $measure <"$work/app.jsonl") <(field $measure <"$work/$browser.jsonl") |
      awk '$2 > 0 { printf "%.3f\n", $1 / $2 }' | median)
    printf '  %-16s %-14s %6.2fx\n' "$measure" "$browser" "${ratio:-0}"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
