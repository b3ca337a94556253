#!/usr/bin/env bash
# Seeds of the GXF fuzzer: a short clip with an FLT and the same clip's head,
# made by ffmpeg. usage: seeds_gxf.sh DIR
set -euo pipefail
cd "$1"
ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 \
  -t 0.4 -c:v mpeg2video -b:v 300k -c:a pcm_s16le -ac 1 -timecode 10:00:00:00 -f gxf clip.gxf
head -c 12000 clip.gxf > head.gxf
