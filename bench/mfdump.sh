#!/usr/bin/env bash
# mfdump and the advanced-audio plug-in beside ffmpeg, in one sitting with
# the runs alternating (the machine may be busy with other work):
#  - `mfdump audio` of a 10-minute stereo 16-bit WAV to s32le against
#    `ffmpeg -f s32le`: median wall time and median peak resident memory;
#  - one frame of samples read at 100 random positions of a 10-minute
#    stereo AAC file through the plug-in (median and largest time).
# The files are made by sox and ffmpeg and read once before timing. Each
# command runs RUNS times (default 5). usage: mfdump.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: mfdump.sh BUILD_DIR}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

wav=$work/stereo.wav
aac=$work/stereo.aac
sox -n -r 48000 -c 2 -b 16 "$wav" synth 600 sine 440 sine 660 vol 0.5
ffmpeg -v error -i "$wav" -c:a aac -b:a 192k "$aac"
cat "$wav" "$aac" > /dev/null

# "seconds kilobytes" of one run.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1
  cat "$work/time"
}
median() {
  sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

: > "$work/ours"
: > "$work/theirs"
for _ in $(seq "$runs"); do
  measure "$build/bin/mfdump" audio "$wav" /dev/null >> "$work/ours"
  measure ffmpeg -v error -i "$wav" -f s32le -y /dev/null >> "$work/theirs"
done
ours_s=$(cut -d' ' -f1 "$work/ours" | median)
ours_kb=$(cut -d' ' -f2 "$work/ours" | median)
theirs_s=$(cut -d' ' -f1 "$work/theirs" | median)
theirs_kb=$(cut -d' ' -f2 "$work/theirs" | median)
printf '%-40s %7.2f s %6.0f MiB\n' "mfdump audio, 10 min stereo WAV" "$ours_s" "$(echo "$ours_kb / 1024" | bc -l)"
printf '%-40s %7.2f s %6.0f MiB\n' "ffmpeg -f s32le, same file" "$theirs_s" "$(echo "$theirs_kb / 1024" | bc -l)"
printf '%-40s %7.2f x\n' "time, mfdump / ffmpeg" "$(echo "$ours_s / $theirs_s" | bc -l)"
"$build/bin/advaudio_bench_tool" seek "$aac"
