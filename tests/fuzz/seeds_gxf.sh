#!/usr/bin/env bash
# Seeds of the GXF fuzzer, made by ffmpeg: a short MPEG-2 clip with an FLT and
# its head, one DV frame with two tracks, a few Motion-JPEG frames.
# usage: seeds_gxf.sh DIR
set -euo pipefail
cd "$1"
ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 \
  -t 0.4 -c:v mpeg2video -b:v 300k -c:a pcm_s16le -ac 1 -timecode 10:00:00:00 -f gxf clip.gxf
head -c 12000 clip.gxf > head.gxf
ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 \
  -f lavfi -i sine=frequency=900:sample_rate=48000 -map 0:v -map 1:a -map 2:a -frames:v 1 \
  -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 1 -f gxf dv.gxf
ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 4 -c:v mjpeg -q:v 31 \
  -pix_fmt yuvj422p -f gxf mjpeg.gxf
