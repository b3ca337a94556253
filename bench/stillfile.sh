#!/usr/bin/env bash
# The board's CPU with a still file as its input (a 1920x1080 PNG and JPEG
# of SMPTE bars made here) beside the 75 % bars pattern's, six panels filled
# every frame. Usage: stillfile.sh BUILD_DIR [FRAMES]
set -euo pipefail
build=$1
frames=${2:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The store and the board's files go to the work folder, not the user's.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data \
  XDG_CACHE_HOME=$work/cache
for still in still.png still.jpg; do
  ffmpeg -nostdin -v error -f lavfi -i "smptehdbars=s=1920x1080" -frames:v 1 "$work/$still"
done
echo "cores: $(nproc)"
"$build/bin/stillfile_bench_tool" "$frames" bars75 "file:$work/still.png" "file:$work/still.jpg"
