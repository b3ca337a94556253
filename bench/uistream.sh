#!/usr/bin/env bash
# The UI stream of the program's default view into the simulated board's
# recording under Xvfb (ffprobe). Argument: the build folder.
set -euo pipefail
build=$1
xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$(dirname "$0")/uistream_bench.py" "$build/bin/viremo" "${UISTREAM_BENCH_SECONDS:-60}"
