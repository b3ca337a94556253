#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time over seeds that the outside
# tools make now. The seed script gets the folder to fill and the fuzzer's
# extra options come after it.
# usage: run_fuzz.sh FUZZER WORKDIR SECONDS SEEDSCRIPT [FUZZER OPTIONS...]
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3 seeds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/home"
# Whatever the code under test writes (logs, configuration) stays in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state \
       XDG_DATA_HOME=$work/home/.data XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work
bash "$seeds" "$work/seeds"
cd "$work"
if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/" "$@" corpus seeds >fuzz.log 2>&1; then
  grep -v -E '^(WARNING|CAUTION|ERROR|STATUS)\(' fuzz.log | tail -60
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' fuzz.log || true
