#!/usr/bin/env bash
# Builds the GXF fuzz target with clang's libFuzzer and runs it for a bounded
# time on seeds that ffmpeg writes. Usage: run_gxf_fuzz.sh SOURCE_DIR WORK_DIR SECONDS
set -euo pipefail
src=$1
work=$2
seconds=${3:-60}
mkdir -p "$work/corpus"
gxf=$src/plugins/gxf
platform=$src/platform
# The format layer and the two platform helpers it calls.
sources="$gxf/gxfaudio.cpp $gxf/gxfindex.cpp $gxf/gxflog.cpp $gxf/gxfmap.cpp $gxf/gxfpacket.cpp
  $gxf/gxfreader.cpp $gxf/gxfsource.cpp $platform/zedarezadu/src/fourcc.cpp $platform/kvaudio/src/combine.cpp"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$gxf" -I"$platform/welbor/include" -I"$platform/hkx/include" -I"$platform/zedarezadu/include" \
  -I"$platform/kvaudio/include" "$src/tests/fuzz/gxf_fuzz.cpp" $sources -o "$work/gxf_fuzz"

# Seeds: a short clip with an FLT and the same clip's head, made by ffmpeg.
ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 \
  -t 0.4 -c:v mpeg2video -b:v 300k -c:a pcm_s16le -ac 1 -timecode 10:00:00:00 -f gxf "$work/seed.gxf"
head -c 12000 "$work/seed.gxf" > "$work/corpus/head.gxf"
cp "$work/seed.gxf" "$work/corpus/clip.gxf"

"$work/gxf_fuzz" -max_total_time="$seconds" -max_len=200000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus"
