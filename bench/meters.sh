#!/usr/bin/env bash
# Audio meter panel speed on the simulated board under a virtual X server:
# 16 channels, six scope panels running beside them, the level then the
# loudness display, each for SECONDS (default 60), then routing scene
# changes. Usage: meters.sh BUILD [seconds] [0: no scope panels]
set -euo pipefail
build=$1
seconds=${2:-60}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/meters_bench_tool" "$seconds" "${3:-1}"
