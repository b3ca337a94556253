#!/usr/bin/env bash
# The program at rest (default view, still bars: shown and minimised) and
# the time from a layout key to the screen, under a virtual X server.
# Usage: rest.sh BUILD [seconds]
set -euo pipefail
build=$1
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
. "$here/../tests/support/viremo_home.sh"
viremo_home "$dir"
xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$here/rest_bench.py" "$build/bin/viremo" "$seconds"
