#!/usr/bin/env bash
# The front panel's line load and key latency with the program's default
# view under Xvfb (socat, python3). Argument: the build folder.
set -euo pipefail
build=$1
xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$(dirname "$0")/fpanel_bench.py" "$build/bin/viremo" "${FPANEL_BENCH_SECONDS:-60}"
