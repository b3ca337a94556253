#!/usr/bin/env bash
# Start-up and shutdown of the program on the simulated board, median of
# five runs: exec to the main window mapped, and the window system's close
# request to the process's exit. Runs under Xvfb when there is no display;
# each run has its own temporary home. Usage: startup.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: startup.sh BUILD_DIR}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
runs=${RUNS:-5}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# The main window: its title starts with "Viremo" (the splash, untitled,
# carries the program's lower-case name).
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" --class viremo 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == Viremo* ]]; then
      echo "$id"
      return
    fi
  done
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

start_ms=()
quit_ms=()
for run in $(seq "$runs"); do
  home=$(mktemp -d)
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
         XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  t0=$(now_ms)
  "$build/bin/viremo" >/dev/null 2>&1 &
  pid=$!
  window=""
  until [ -n "$window" ]; do
    window=$(main_window "$pid")
    kill -0 "$pid" 2>/dev/null || { echo "viremo ended before its window showed" >&2; exit 1; }
  done
  t1=$(now_ms)
  sleep 3   # let the start-up splash go and the window settle
  t2=$(now_ms)
  "$build/bin/wmdelete" "$window"
  wait "$pid"
  t3=$(now_ms)
  start_ms+=($(( t1 - t0 )))
  quit_ms+=($(( t3 - t2 )))
  rm -rf "$home"
done

echo "runs: $runs"
echo "exec to main window mapped: median $(median "${start_ms[@]}") ms (runs: ${start_ms[*]}; target 2500 ms, 1200 ms of it the splash's sleep)"
echo "quit request to exit: median $(median "${quit_ms[@]}") ms (runs: ${quit_ms[*]}; target 1500 ms)"
