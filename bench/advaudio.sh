#!/usr/bin/env bash
# Reading and writing a 10-minute, 16-channel, 24-bit, 48 kHz WAV through
# the advanced-audio plug-in, beside ffmpeg decoding it and sox copying it.
# The file is made by sox and read once before timing, so every run reads
# it from the page cache. Each command runs RUNS times (default 5); the
# median wall time is printed. usage: advaudio.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: advaudio.sh BUILD_DIR}
runs=${RUNS:-5}
tool=$build/bin/advaudio_bench_tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

src=$work/src.wav
sox -n -r 48000 -c 16 -b 24 "$src" synth 600 whitenoise
cat "$src" > /dev/null

# Median wall seconds of a command over the runs.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
    rm -f "$work/out.wav"
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

bytes=$(stat -c %s "$src")
report() {
  printf '%-44s %8.3f s  %6.0f MB/s\n' "$1" "$2" "$(echo "$bytes / $2 / 1000000" | bc -l)"
}

report "read: plug-in mfReadFrame, all channels" "$(median "$tool" read "$src")"
report "read: ffmpeg -f s32le /dev/null" "$(median ffmpeg -v error -i "$src" -f s32le -y /dev/null)"
report "copy: plug-in mfReadFrame + mfWriteFrameUnc" "$(median "$tool" copy "$src" "$work/out.wav")"
report "copy: sox" "$(median sox "$src" "$work/out.wav")"
