#!/usr/bin/env bash
# Runs the WebP fuzz target for a bounded time, seeded with clips made by the
# webp tools. Usage: run_fuzz.sh <fuzzer> <seconds> <fixture script> <work dir>
set -euo pipefail
fuzzer=$1 seconds=$2 fixtures=$3 work=$4
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus" "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state \
       XDG_DATA_HOME=$work/home/.data XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work
/usr/bin/python3 "$fixtures" "$work/made" >/dev/null 2>&1 && cp "$work"/made/*.webp "$work/seeds/" || true
if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$work/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1; then
  grep -v "WARNING(kvx_webp)\|CAUTION(kvx_webp)" "$work/fuzz.log" | tail -60
  exit 1
fi
grep -E "^stat::number_of_executed_units|^Done" "$work/fuzz.log" || true
