#!/usr/bin/env bash
# The set-up window's timings under Xvfb (when there is no display).
# Usage: setup.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: setup.sh BUILD_DIR}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
"$build/bin/setup_bench_tool"
