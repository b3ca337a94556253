#!/usr/bin/env bash
# Loudness of a 10-minute 5.1 programme (pink noise, 24-bit WAV made by
# ffmpeg): the board's audio measurement (decoding, levels, three meters)
# beside ffmpeg's ebur128 filter on the same file. Each command runs RUNS
# times (default 3); the median wall time is printed, then both results.
# usage: board_loudness.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: board_loudness.sh BUILD_DIR}
runs=${RUNS:-3}
tool=$build/bin/board_loudness_tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

src=$work/surround.wav
inputs=()
for c in 1 2 3 4 5 6; do
  inputs+=(-f lavfi -i "anoisesrc=color=pink:sample_rate=48000:seed=$c:amplitude=0.$c:duration=600")
done
ffmpeg -v error -y "${inputs[@]}" \
  -filter_complex "join=inputs=6:channel_layout=5.1" -c:a pcm_s24le "$src"
cat "$src" > /dev/null

median() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

printf '%-52s %8.3f s\n' "board audio: decode, levels, 3 loudness meters" "$(median "$tool" "$src")"
printf '%-52s %8.3f s\n' "ffmpeg ebur128" "$(median ffmpeg -nostats -i "$src" -af ebur128 -f null -)"
echo "board audio, last 100 ms: $("$tool" "$src" | grep -o '"loudness":\[[0-9,]*')"
echo "ffmpeg: $(ffmpeg -nostats -i "$src" -af ebur128 -f null - 2>&1 | grep -A1 'Integrated loudness' | tail -1 | tr -s ' ')"
