#!/usr/bin/env bash
# Runs the probe-and-open fuzzer for a bounded time over a seed corpus that
# the outside tools make now: WAV files of sox and ffmpeg, 302M frames and
# ADTS AAC from ffmpeg. usage: run_fuzz.sh FUZZER WORKDIR SECONDS
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3
rm -rf "$work" && mkdir -p "$work/corpus" "$work/seeds"
cd "$work/seeds"
sox -n -r 48000 -c 2 -b 16 s16.wav synth 0.01 whitenoise
sox -n -r 48000 -c 6 -b 24 s24_6ch.wav synth 0.01 whitenoise
sox -n -r 48000 -c 2 -b 32 -e floating-point f32.wav synth 0.01 whitenoise
src="-v error -f lavfi -i anoisesrc=d=0.01:r=48000"
ffmpeg $src -ac 2 -c:a pcm_s24le -write_bext 1 -metadata time_reference=48000 -metadata title=t bext.wav
ffmpeg $src -ac 2 -c:a s302m -strict -2 -map 0:a -f data s302m.302
ffmpeg -v error -f lavfi -i sine=d=0.1:r=48000 -c:a aac -f adts tone.aac
cd "$work"
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" corpus seeds
