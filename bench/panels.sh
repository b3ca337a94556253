#!/usr/bin/env bash
# Scope panel speed on the simulated board under a virtual X server
# (1920x1080, Mesa's software GL). Usage: panels.sh BUILD [seconds]
set -euo pipefail
build=$1
seconds=${2:-60}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/panels_bench_tool" "$seconds"
