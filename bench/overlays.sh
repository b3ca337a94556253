#!/usr/bin/env bash
# Overlay and graticule costs of a scope panel under a virtual X server
# (1920x1080, Mesa's software GL). Usage: overlays.sh BUILD [paints]
set -euo pipefail
build=$1
paints=${2:-60}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/overlays_bench_tool" "$paints"
