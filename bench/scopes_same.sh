#!/usr/bin/env bash
# Whether two builds draw the board's video scopes byte for byte alike:
# scopedump of every video scope type under the option words that change
# its kernel, on the test signals, a testsrc2 still with illegal colours, a
# testsrc2 frame and the moving signal, at four panel sizes (the smallest
# and the largest the plot types' speed is measured at among them),
# compared with cmp.
# Usage: [SIZES="427x240 1920x1080"] [TYPES="7 22"] scopes_same.sh REFERENCE_BUILD BUILD
set -euo pipefail
ref=$1/bin/scopedump
new=$2/bin/scopedump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A still of FFmpeg's test card pushed past the legal range, for the gamut
# and illegal-colour kernels.
still=$work/illegal.mov
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=1920x1080" -frames:v 1 \
  -vf "geq=lum='clip(p(X,Y)*1.3-20,0,255)':cb='clip((p(X,Y)-128)*1.6+128,0,255)':cr='clip((p(X,Y)-128)*1.6+128,0,255)',format=yuv422p10le" \
  -c:v prores_ks -profile:v 0 "$still"
# A frame of FFmpeg's moving test pattern (flat bars, a colour sweep, a
# noise checkerboard), as the plot benchmark's clip shows it.
clip=$work/testsrc2.nut
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=60000/1001" -vf "trim=start_frame=30" \
  -frames:v 1 -pix_fmt yuv422p10le -c:v rawvideo "$clip"
# type: option words (hex); each word is one kernel choice of the type.
cases=(
  "7:0 0x20000000 0x40000000 0x60000000 0x4000000 0x100000 0x200000 0x300000"
  "22:0 0x3000000"
  "30:0"
  "24:0"
  "23:0 0x2"
  "29:0"
  "2:0 0x400000 0x200000 0x80000 0x4 0x600004 0x3000000"
  "3:0 0x2 0x20000000 0x40000000 0x200000 0x1 0xff 0x200002 0x200000ff 0x80000 0x8000000 0x10000000 0x100002 0x6000000"
  "4:0 0x20000000 0x40000000 0x200000 0x1 0xff 0x2"
  "5:0 0x20000000"
  "25:0 0x4"
  "26:0"
  "6:0 0x40000000 0x10000000 0x10000002 0x10000012 0x8000000 0x80000000 0x80000004 0x4 0x80000 0x2 0x70000"
  "254:0"
)
sources=(bars75 ramp moving "$still" "$clip")
# SIZES and TYPES (draw types) narrow or widen a run.
read -r -a sizes <<<"${SIZES:-960x540 640x360 427x240 1920x1080}"
one() { # type flags source size
  local tag=$1_$2_$(basename "$3")_$4
  local args=(--source "$3" --type "$1" --flags "$2" --size "$4")
  "$ref" "${args[@]}" --png "$work/$tag.a.png" --json "$work/$tag.a.json" 2>/dev/null
  "$new" "${args[@]}" --png "$work/$tag.b.png" --json "$work/$tag.b.json" 2>/dev/null
  if cmp -s "$work/$tag.a.png" "$work/$tag.b.png" && cmp -s "$work/$tag.a.json" "$work/$tag.b.json"; then
    echo same
  else
    echo "differs: --type $1 --flags $2 --source $(basename "$3") --size $4"
  fi
  rm -f "$work/$tag".*
}
export -f one
export ref new work
for c in "${cases[@]}"; do
  [[ -z ${TYPES:-} || " $TYPES " == *" ${c%%:*} "* ]] || continue
  for flags in ${c#*:}; do
    for source in "${sources[@]}"; do
      for size in "${sizes[@]}"; do
        echo "${c%%:*} $flags $source $size"
      done
    done
  done
done | xargs -P "${JOBS:-3}" -L 1 bash -c 'one "$@"' _ >"$work/verdicts"
grep -v '^same$' "$work/verdicts" || true
total=$(wc -l <"$work/verdicts")
differ=$(grep -vc '^same$' "$work/verdicts" || true)
echo "scopedump images compared: $total, differing: $differ"
[ "$differ" -eq 0 ]
