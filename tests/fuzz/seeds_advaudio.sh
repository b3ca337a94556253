#!/usr/bin/env bash
# Seeds of the advanced-audio fuzzer: WAV files of sox and ffmpeg, 302M
# frames and ADTS AAC from ffmpeg, the same bytes every run (noise with a
# fixed seed). usage: seeds_advaudio.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1"
sox -R -n -r 48000 -c 2 -b 16 s16.wav synth 0.01 whitenoise
sox -R -n -r 48000 -c 6 -b 24 s24_6ch.wav synth 0.01 whitenoise
sox -R -n -r 48000 -c 2 -b 32 -e floating-point f32.wav synth 0.01 whitenoise
src="-v error -f lavfi -i anoisesrc=d=0.01:r=48000:seed=1"
ffmpeg $src -ac 2 -c:a pcm_s24le -write_bext 1 -metadata time_reference=48000 -metadata title=t bext.wav
ffmpeg $src -ac 2 -c:a s302m -strict -2 -map 0:a -f data s302m.302
ffmpeg -v error -f lavfi -i sine=d=0.1:r=48000 -c:a aac -f adts tone.aac
# Inputs that once failed, kept so every run tries them first.
cp "$here"/regressions/advaudio/* .
