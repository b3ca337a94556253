#!/usr/bin/env bash
# The scope engine against FFmpeg's scope filters on the same 600 frames of
# 1080p 10-bit 4:2:2 (made here), then the board's memory over a looping
# file. Usage: scopes.sh BUILD_DIR [MINUTES]
set -euo pipefail
build=$1
minutes=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip=$work/clip.mov
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=1920x1080:r=60000/1001" -frames:v 600 \
  -vf "format=yuv422p10le" -c:v prores_ks -profile:v 0 "$clip"

echo "cores: $(nproc)"
audio_scopes() {
  # The audio scopes beside FFmpeg's showspectrum on the same 16 channels
  # (4 s at 48 kHz, tones and noise, made here; showspectrum draws a
  # column per transform, a frame per 2048 samples).
  local audio=$work/audio16.f32 expr="" c
  for c in $(seq 0 15); do
    expr+="${expr:+|}0.3*sin(2*PI*(110+$c*97)*t)+0.1*sin(2*PI*(3000+$c*211)*t)+0.05*(random(0)-0.5)"
  done
  ffmpeg -nostdin -v error -f lavfi -i "aevalsrc=$expr:s=48000:d=4" -f f32le -c:a pcm_f32le "$audio"
  ffmpeg -nostdin -benchmark -f f32le -ar 48000 -ac 16 -i "$audio" \
    -lavfi "showspectrum=s=640x360:win_func=hann:slide=fullframe:mode=combined:overlap=0" -f null - 2>&1 |
    grep -o 'utime=[0-9.]*s stime=[0-9.]*s' | tr -d 'utimes=' |
    awk '{ printf "ffmpeg showspectrum (16 channels combined, hann, 640x360): %.3f ms CPU per 16.68 ms of audio\n", ($1 + $2) * 1000 / (4 * 60000 / 1001) }'
  "$build/bin/scopes_bench_tool" --audio "$audio"
}
audio_scopes
"$build/bin/scopes_bench_tool" --pages
# FFmpeg: decode alone, then decode plus the six scopes on all threads.
rtime() { grep -o 'rtime=[0-9.]*' | cut -d= -f2; }
decode=$(ffmpeg -nostdin -benchmark -i "$clip" -f null - 2>&1 | rtime)
six=$(ffmpeg -nostdin -benchmark -i "$clip" -filter_complex \
  "split=6[a][b][c][d][e][f];\
   [a]scale=960:540,format=bgra[o1];\
   [b]format=yuv422p10le,waveform=mode=column:display=stack:components=7[o2];\
   [c]format=gbrp10le,waveform=mode=column:display=parade:components=7[o3];\
   [d]format=yuv422p10le,vectorscope[o4];\
   [e]format=yuv422p10le,histogram=display_mode=stack[o5];\
   [f]zscale=matrixin=709:transferin=709:primariesin=709:rangein=limited:transfer=linear:primaries=709:matrix=gbr:npl=100,format=gbrpf32le,format=rgb48le,ciescope=system=rec709[o6]" \
  -map "[o1]" -f null - -map "[o2]" -f null - -map "[o3]" -f null - -map "[o4]" -f null - \
  -map "[o5]" -f null - -map "[o6]" -f null - 2>&1 | rtime)
six_ms=$(awk -v d="$decode" -v s="$six" 'BEGIN { printf "%.2f", (s - d) * 1000 / 600 }')
awk -v d="$decode" -v s="$six" 'BEGIN { printf "ffmpeg six scopes (scale, waveform, parade, vectorscope, histogram, ciescope), all threads: %.2f ms per frame (decode %.2f ms excluded)\n", (s - d) * 1000 / 600, d * 1000 / 600 }'
# FFmpeg's filters for the monitor modes the tool times, each to BGRA as the
# picture panel shows it, on all threads.
monitor_filters() {
  local line="ffmpeg monitor-mode filters to BGRA, all threads, ms per frame (decode excluded):" name filter t
  while IFS='|' read -r name filter; do
    t=$(ffmpeg -nostdin -benchmark -i "$clip" -vf "$filter,format=bgra" -f null - 2>&1 | rtime)
    line+=$(awk -v n="$name" -v t="$t" -v d="$decode" 'BEGIN { printf " %s %.2f,", n, (t - d) * 1000 / 600 }')
  done <<'FILTERS'
luma key|lumakey=threshold=0.45:tolerance=0.15
chroma key|chromakey=color=0x00b140:similarity=0.1
despill|format=rgb24,despill=type=green
focus assist|format=gray,edgedetect
edge difference|format=gray,sobel
flip flop|hflip,vflip
FILTERS
  echo "${line%,}"
}
monitor_filters
# The same with heavy options, as near as FFmpeg's filters come: a key on
# the picture, the luma low-pass before an IRE waveform, the low-pass before
# the parade, the chroma low-pass before a colour vectorscope, the
# overlapped histogram and the diagram with every gamut it has.
heavy=$(ffmpeg -nostdin -benchmark -i "$clip" -filter_complex \
  "split=6[a][b][c][d][e][f];\
   [a]lumakey=threshold=0.5:tolerance=0.1,scale=960:540,format=bgra[o1];\
   [b]format=yuv422p10le,convolution=0m='1 4 6 4 1':0rdiv=0.0625:0mode=row,waveform=mode=column:display=stack:components=7:scale=ire[o2];\
   [c]format=yuv422p10le,convolution=0m='1 4 6 4 1':0rdiv=0.0625:0mode=row,format=gbrp10le,waveform=mode=column:display=parade:components=7[o3];\
   [d]format=yuv422p10le,convolution=1m='1 2 1':1rdiv=0.25:1mode=row:2m='1 2 1':2rdiv=0.25:2mode=row,vectorscope=mode=color4[o4];\
   [e]format=yuv422p10le,histogram=display_mode=overlay[o5];\
   [f]zscale=matrixin=709:transferin=709:primariesin=709:rangein=limited:transfer=linear:primaries=709:matrix=gbr:npl=100,format=gbrpf32le,format=rgb48le,ciescope=system=rec709:gamuts=ntsc+ebu+smpte+240m+apple+widergb+cie1931+rec709+uhdtv+rec2020+dcip3[o6]" \
  -map "[o1]" -f null - -map "[o2]" -f null - -map "[o3]" -f null - -map "[o4]" -f null - \
  -map "[o5]" -f null - -map "[o6]" -f null - 2>&1 | rtime)
heavy_ms=$(awk -v d="$decode" -v s="$heavy" 'BEGIN { printf "%.2f", (s - d) * 1000 / 600 }')
awk -v d="$decode" -v s="$heavy" 'BEGIN { printf "ffmpeg six scopes with heavy options (lumakey, low-pass waveform, low-pass parade, low-pass colour vectorscope, overlay histogram, ciescope with every gamut), all threads: %.2f ms per frame (decode %.2f ms excluded)\n", (s - d) * 1000 / 600, d * 1000 / 600 }'
# The tool prints FFmpeg's figures beside its own.
VIREMO_FFMPEG_SIX_MS=$six_ms VIREMO_FFMPEG_HEAVY_MS=$heavy_ms "$build/bin/scopes_bench_tool" "$clip" "$minutes"
# The plot types again on a camera-like picture: the same pattern with
# noise that changes from frame to frame (a test pattern's flat colours
# repeat from pixel to pixel and line to line, a camera's pictures do not).
noisy=$work/noisy.mov
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=1920x1080:r=60000/1001" -frames:v 120 \
  -vf "noise=alls=12:allf=t,format=yuv422p10le" -c:v prores_ks -profile:v 0 "$noisy"
"$build/bin/scopes_bench_tool" --plots "$noisy" 120
# The least that counting every sample costs the two plot types that
# count most per pixel, beside the vectorscope on the same clip.
"$build/bin/scopes_bench_tool" --floors "$noisy" 120
# The board's event detection, which runs on every input frame beside the
# scopes: its cost per 1920x1080 frame on one thread.
"$build/bin/events_detect"
