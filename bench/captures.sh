#!/usr/bin/env bash
# Captures: the slot JPEG encoder beside cjpeg, a slot refresh of a scope
# view under a virtual X server, preset save and load. Usage: captures.sh BUILD [repeats]
set -euo pipefail
build=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/captures_bench_tool" "${2:-21}"
