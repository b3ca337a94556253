#!/usr/bin/env bash
# Reads the same media files with the mfdump and plug-ins of two builds and
# reports every difference: info, frames, audio and video dumps, converted
# copies, exit codes. The files are the ones the plug-in tests make (kept from
# a run of their programs in NEW's build) and the fuzzers' seeds; FILES_DIR
# adds a folder of one's own. A clean refactor of the plug-ins shows none.
# usage: [COMPARE_TESTS="test_x ..."] compare.sh OLD_BUILD NEW_BUILD [FILES_DIR]
set -uo pipefail
old=$(cd "${1:?usage: compare.sh OLD_BUILD NEW_BUILD [FILES_DIR]}" && pwd)
new=$(cd "${2:?usage: compare.sh OLD_BUILD NEW_BUILD [FILES_DIR]}" && pwd)
extra=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/seeds"

# The test programs that make media files (COMPARE_TESTS names fewer), side
# by side; each keeps its temporary folder.
tests=${COMPARE_TESTS:-test_gxf_format test_gxf_plugin test_gxf_object test_advaudio_format \
  test_advaudio_plugin test_webp test_kvx_webp test_welbor test_mfdump test_audio_encode}
for test in $tests; do
  [ -x "$new/bin/$test" ] || continue
  mkdir -p "$work/files/$test"
  TMPDIR=$work/files/$test VIREMO_TEST_KEEP_FILES=1 DISPLAY= "$new/bin/$test" >/dev/null 2>&1 &
done
wait
for seeds in "$here"/../../tests/fuzz/seeds_*.sh; do
  name=$(basename "$seeds" .sh)
  mkdir -p "$work/seeds/$name"
  bash "$seeds" "$work/seeds/$name" >/dev/null 2>&1 || true
done
[ -n "$extra" ] && cp -r "$extra" "$work/files/extra"
for fixtures in "$new/tests/plugins/webp/fixtures" "$new/tests/webp/fixtures"; do
  [ -d "$fixtures" ] && cp -r "$fixtures" "$work/files/webp"
done

# One build's view of one file, each part in its own file under $3.
look() {
  local build=$1 file=$2 out=$3
  mkdir -p "$out/home" "$out/video"
  export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_STATE_HOME=$out/home/.state \
         XDG_DATA_HOME=$out/home/.data XDG_CACHE_HOME=$out/home/.cache TMPDIR=$out/home
  local dump=$build/bin/mfdump
  { "$dump" info "$file"; echo "exit $?"; } >"$out/info" 2>/dev/null
  { "$dump" frames "$file"; echo "exit $?"; } >"$out/frames" 2>/dev/null
  { "$dump" audio "$file" "$out/audio.raw"; echo "exit $?"; } >"$out/audio" 2>/dev/null
  { "$dump" video "$file" "$out/video" --frames 4; echo "exit $?"; } >"$out/videolog" 2>/dev/null
  { "$dump" convert "$file" "$out/copy.wav"; echo "exit $?"; } >"$out/convert" 2>/dev/null
  # The output paths differ between the two runs; the contents must not.
  sed -i "s|$out|OUT|g" "$out"/info "$out"/frames "$out"/audio "$out"/videolog "$out"/convert
  (cd "$out" && find audio.raw video copy.wav -type f 2>/dev/null | sort | xargs -r md5sum) >"$out/sums"
  rm -rf "$out/home" "$out/video" "$out/audio.raw" "$out/copy.wav"
}

count=0 differ=0
while IFS= read -r -d '' file; do
  case "${file,,}" in
    *.gxf|*.wav|*.webp|*.302|*.aac|*.pcm|*.vtst|*.bwf|*.m3u8|*.ac3) ;;
    *) continue ;;
  esac
  count=$((count + 1))
  look "$old" "$file" "$work/old"
  look "$new" "$file" "$work/new"
  if ! diff -r "$work/old" "$work/new" >"$work/diff"; then
    differ=$((differ + 1))
    echo "DIFFERS: ${file#$work/}"
    head -20 "$work/diff"
  fi
  rm -rf "$work/old" "$work/new"
done < <(find "$work/files" "$work/seeds" -type f -print0 | sort -z)
echo "files read: $count, differing: $differ"
[ "$differ" -eq 0 ]
