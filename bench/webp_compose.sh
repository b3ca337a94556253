#!/usr/bin/env bash
# WebP composition speed: a 1920x1080 animation of 300 frames made by
# img2webp (key frames 120 to 150 frames apart), composed forward by our
# compositor and by the WebP library's animation decoder side by side, and a
# backward seek to 100 frames past a key frame. Usage: webp_compose.sh BUILD
set -euo pipefail
build=$1
data=$build/bench-data/webp
clip=$data/anim1080.webp
if [ ! -s "$clip" ]; then
  mkdir -p "$data"
  ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30 -frames:v 300 -q:v 3 "$data/f%03d.jpg"
  img2webp -lossy -q 75 -kmin 120 -kmax 150 -d 33 "$data"/f*.jpg -o "$clip"
  rm -f "$data"/f*.jpg
fi
tool=$build/bin/webp_compose
farm-bench -n 5 --timeout 600 --vs "$tool libwebp $clip" -- "$tool" ours "$clip"
"$tool" seek "$clip"
