#!/usr/bin/env bash
# The UI stream of the program's default view into the simulated board's
# recording under Xvfb (ffprobe). Arguments: the build folder and, for a
# shorter try, the seconds per run (default 60, or $UISTREAM_BENCH_SECONDS).
set -euo pipefail
build=$1
xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$(dirname "$0")/uistream_bench.py" "$build/bin/viremo" "${2:-${UISTREAM_BENCH_SECONDS:-60}}"
