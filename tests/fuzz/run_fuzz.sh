#!/usr/bin/env bash
# Runs one libFuzzer target over a fixed number of inputs grown with a fixed
# seed from seeds that the outside tools make now, so that the verdict is the
# same on every run and machine. The seed script gets the folder to fill and
# the fuzzer's extra options come after it.
# usage: run_fuzz.sh FUZZER WORKDIR RUNS SEED SEEDSCRIPT [FUZZER OPTIONS...]
set -euo pipefail
fuzzer=$1 work=$2 runs=$3 seed=$4 seeds=$5
shift 5
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/home" "$work/tmp"
# Whatever the code under test writes (logs, configuration, its input file)
# stays in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state \
       XDG_DATA_HOME=$work/home/.data XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
bash "$seeds" "$work/seeds"
cd "$work"
# The per-input time-out only catches hangs; it is far above any input's
# time on a loaded machine.
if ! "$fuzzer" -runs="$runs" -seed="$seed" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/" "$@" corpus seeds >fuzz.log 2>&1; then
  grep -v -E '^(WARNING|CAUTION|ERROR|STATUS)\(' fuzz.log | tail -60
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' fuzz.log || true
