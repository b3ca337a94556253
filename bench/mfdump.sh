#!/usr/bin/env bash
# mfdump and the advanced-audio plug-in beside ffmpeg, in one sitting with
# the runs alternating (the machine may be busy with other work):
#  - `mfdump audio` of a 10-minute stereo 16-bit WAV to s32le against
#    `ffmpeg -f s32le`: median wall time and median peak resident memory;
#  - one frame of samples read at 100 random positions of a 10-minute
#    stereo AAC file through the plug-in (median and largest time).
# Then mfdump's memory on the other kinds it reads, each beside ffmpeg
# decoding the same file where ffmpeg reads it: the AAC file, a 2-minute
# 16-channel 24-bit WAV and a 2-minute 6-channel 24-bit 302M file (raw
# 302M frames, which ffmpeg has no demuxer for).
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

wide=$work/wide.wav
s302=$work/six.302
sox -n -r 48000 -c 16 -b 24 "$wide" synth 120 whitenoise
sox -n -r 48000 -c 6 -b 24 "$work/six.wav" synth 120 whitenoise
ffmpeg -v error -i "$work/six.wav" -map 0:a -c:a s302m -strict -2 -f data "$s302"
cat "$wide" "$s302" > /dev/null
for file in "$aac" "$wide" "$s302"; do
  : > "$work/ours"
  : > "$work/theirs"
  for _ in $(seq "$runs"); do
    measure "$build/bin/mfdump" audio "$file" /dev/null >> "$work/ours"
    [ "$file" = "$s302" ] || measure ffmpeg -v error -i "$file" -f s32le -y /dev/null >> "$work/theirs"
  done
  label="mfdump audio, $(basename "$file")"
  printf '%-40s %7.2f s %6.0f MiB\n' "$label" "$(cut -d' ' -f1 "$work/ours" | median)" \
    "$(echo "$(cut -d' ' -f2 "$work/ours" | median) / 1024" | bc -l)"
  if [ -s "$work/theirs" ]; then
    printf '%-40s %7.2f s %6.0f MiB\n' "ffmpeg -f s32le, same file" "$(cut -d' ' -f1 "$work/theirs" | median)" \
      "$(echo "$(cut -d' ' -f2 "$work/theirs" | median) / 1024" | bc -l)"
  fi
done
"$build/bin/advaudio_bench_tool" seek "$aac"
